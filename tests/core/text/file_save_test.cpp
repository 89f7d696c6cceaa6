// The one way files are saved: the target changes only at commit, whole; a save dropped or failed
// leaves it and no temporary; a link is followed and a replaced file keeps its permissions;
// folders are refused, devices written straight or refused as the caller asks. Full disks and
// kills are tested through zr50-run (tests/run/saves_test.cpp).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/text/file_save.h"

namespace {

namespace fs = std::filesystem;

class FileSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::path(::testing::TempDir()) / ("file_save_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string make(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    }
    static std::string bytes_of(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::size_t entries() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }

    fs::path dir_;
};

TEST_F(FileSaveTest, TheTargetChangesOnlyAtCommitAndWhole)
{
    const std::string target = make("report.xml", "old");
    FileSave save(target);
    std::string error;
    ASSERT_TRUE(save.open(error)) << error;
    const std::string big(200 * 1024, 'x');  // more than one block
    EXPECT_TRUE(save.write(big));
    EXPECT_EQ(bytes_of(target), "old") << "not before commit";
    EXPECT_EQ(entries(), 2u) << "the temporary beside it";
    ASSERT_TRUE(save.commit(error)) << error;
    EXPECT_EQ(bytes_of(target), big);
    EXPECT_EQ(entries(), 1u) << "no temporary after";
    EXPECT_FALSE(save.is_open());
}

TEST_F(FileSaveTest, ASaveNotCommittedLeavesTheOldFileAndNoTemporary)
{
    const std::string target = make("memory", "old bytes");
    {
        FileSave save(target);
        std::string error;
        ASSERT_TRUE(save.open(error)) << error;
        save.write("half of the new");
    }
    EXPECT_EQ(bytes_of(target), "old bytes");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(FileSaveTest, AReplacedFileKeepsItsPermissionsAndALinkStaysALink)
{
    const std::string target = make("private", "old");
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    const std::string link = path("link");
    fs::create_symlink(target, link);
    std::string error;
    ASSERT_TRUE(save_file_bytes(link, "new", error)) << error;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(bytes_of(target), "new");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(FileSaveTest, AFolderIsRefusedAndAFifoOnlyWhenAsked)
{
    std::string error;
    EXPECT_FALSE(save_file_bytes(dir_.string(), "x", error));
    EXPECT_EQ(error, "Is a directory");
    const std::string fifo = path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(save_file_bytes(fifo, "x", error, FileSave::Devices::Refused));
    EXPECT_EQ(error, "it is a FIFO, not a file");
    EXPECT_EQ(special_file_kind(fifo), "it is a FIFO");
    EXPECT_EQ(special_file_kind(dir_.string()), "it is a folder");
    EXPECT_EQ(special_file_kind("/dev/null"), "it is a device");
    EXPECT_EQ(special_file_kind(make("plain", "x")), "");
    EXPECT_EQ(special_file_kind(path("missing")), "");
}

// A device is written straight, and its failure comes back at commit.
TEST_F(FileSaveTest, AFullDeviceFailsTheCommit)
{
    std::string error;
    EXPECT_FALSE(save_file_bytes("/dev/full", "x", error));
    EXPECT_EQ(error, "No space left on device");
    EXPECT_TRUE(save_file_bytes("/dev/null", "x", error)) << error;
}

TEST_F(FileSaveTest, AMissingFolderIsAnErrorAtOpen)
{
    FileSave save(path("no/such/folder/file"));
    std::string error;
    EXPECT_FALSE(save.open(error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_FALSE(save.commit(error));
}

TEST_F(FileSaveTest, AFileSetAsideNeverReplacesAnotherSetAside)
{
    const std::string first = make("zr50-sim.conf", "first");
    std::string aside;
    std::string error;
    ASSERT_TRUE(set_file_aside(first, ".unreadable", aside, error)) << error;
    EXPECT_EQ(aside, first + ".unreadable");
    make("zr50-sim.conf", "second");
    ASSERT_TRUE(set_file_aside(first, ".unreadable", aside, error)) << error;
    EXPECT_EQ(aside, first + ".unreadable.2");
    EXPECT_EQ(bytes_of(first + ".unreadable"), "first");
    EXPECT_EQ(bytes_of(first + ".unreadable.2"), "second");
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(set_file_aside(path("missing"), ".unreadable", aside, error));
    EXPECT_EQ(error, "No such file or directory");
}

}  // namespace
