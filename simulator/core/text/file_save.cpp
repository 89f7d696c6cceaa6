#include "core/text/file_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/text/outside_text.h"

namespace {

// Written in blocks of this size, so a GIF's many small pieces cost few system calls.
constexpr std::size_t BLOCK_BYTES = 64 * 1024;
// Names tried for the temporary before giving up (another save racing for the same name).
constexpr int TEMPORARY_TRIES = 64;

std::string kind_of(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return "it is a folder";
    }
    if (S_ISFIFO(mode)) {
        return "it is a FIFO";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "it is a device";
    }
    if (S_ISSOCK(mode)) {
        return "it is a socket";
    }
    return {};
}

bool write_all(int fd, const char* data, std::size_t size, int& error)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A name beside `target` that no file has yet; the pid and the clock make a collision rare and
// O_EXCL makes it harmless.
std::string temporary_name(const std::string& target, int attempt)
{
    static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    auto seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    seed ^= static_cast<uint64_t>(::getpid()) << 32U;
    seed += static_cast<uint64_t>(attempt) * 0x9E3779B97F4A7C15ULL;
    std::string name = target + ".save-";
    for (int i = 0; i < 6; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        name += letters[(seed >> 33U) % letters.size()];
    }
    return name;
}

}  // namespace

std::string special_file_kind(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return {};
    }
    return kind_of(info.st_mode);
}

FileSave::FileSave(std::string path, Devices devices) : path_(std::move(path)), devices_(devices) {}

FileSave::~FileSave()
{
    discard();
}

bool FileSave::open(std::string& error)
{
    discard();
    error_ = 0;
    target_ = path_;
    struct stat info {};
    const bool exists = ::stat(path_.c_str(), &info) == 0;
    if (exists) {
        const std::string kind = kind_of(info.st_mode);
        const bool straight = S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode);
        if (straight && devices_ == Devices::WrittenStraight) {
            // Nothing there to lose: a pipe's reader or a device takes the bytes as they come.
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd_ < 0) {
                error = std::strerror(errno);
                return false;
            }
            return true;
        }
        if (S_ISDIR(info.st_mode)) {
            error = std::strerror(EISDIR);
            return false;
        }
        if (!kind.empty()) {
            error = kind + ", not a file";
            return false;
        }
        std::error_code ec;
        const std::filesystem::path real = std::filesystem::canonical(path_, ec);
        if (!ec) {
            target_ = real.string();
        }
    }
    for (int attempt = 0; attempt < TEMPORARY_TRIES; ++attempt) {
        const std::string name = temporary_name(target_, attempt);
        fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temporary_ = name;
            break;
        }
        if (errno != EEXIST) {
            error = std::strerror(errno);
            return false;
        }
    }
    if (fd_ < 0) {
        error = "no free name for a temporary file beside it";
        return false;
    }
    // The replaced file's permissions, not the umask's: a private file stays private.
    if (exists && ::fchmod(fd_, info.st_mode & 07777) != 0) {
        error = std::strerror(errno);
        close_and_remove();
        return false;
    }
    return true;
}

bool FileSave::write(std::string_view bytes)
{
    if (fd_ < 0 || error_ != 0) {
        return false;
    }
    buffer_.append(bytes);
    return buffer_.size() < BLOCK_BYTES || flush();
}

bool FileSave::flush()
{
    if (error_ == 0 && !write_all(fd_, buffer_.data(), buffer_.size(), error_)) {
        buffer_.clear();
        return false;
    }
    buffer_.clear();
    return error_ == 0;
}

bool FileSave::commit(std::string& error)
{
    if (fd_ < 0) {
        error = "not open";
        return false;
    }
    if (!flush()) {
        error = std::strerror(error_);
        close_and_remove();
        return false;
    }
    if (temporary_.empty()) {
        const int closed = ::close(fd_);
        const int why = errno;
        fd_ = -1;
        if (closed != 0 && why != EINTR) {
            error = std::strerror(why);
            return false;
        }
        return true;
    }
    // A rename before the data is on the disk can leave an empty file after a power cut.
    if (::fsync(fd_) != 0) {
        error = std::strerror(errno);
        close_and_remove();
        return false;
    }
    const int closed = ::close(fd_);
    const int why = errno;
    fd_ = -1;
    if (closed != 0 && why != EINTR) {
        error = std::strerror(why);
        close_and_remove();
        return false;
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error = std::strerror(errno);
        close_and_remove();
        return false;
    }
    temporary_.clear();
    // The rename itself lives in the folder; without this sync a power cut can undo it. A file
    // system that cannot sync a folder (EINVAL) keeps its renames all the same.
    const std::string folder = std::filesystem::path(target_).parent_path().string();
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        const bool synced = ::fsync(dir) == 0 || errno == EINVAL;
        const int sync_error = errno;
        ::close(dir);
        if (!synced) {
            error = std::string("written, but its folder cannot be synced: ") + std::strerror(sync_error);
            return false;
        }
    }
    return true;
}

void FileSave::discard()
{
    close_and_remove();
    buffer_.clear();
}

void FileSave::close_and_remove()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

bool save_file_bytes(const std::string& path, std::string_view bytes, std::string& error, FileSave::Devices devices)
{
    FileSave save(path, devices);
    if (!save.open(error)) {
        return false;
    }
    save.write(bytes);
    return save.commit(error);
}

bool set_file_aside(const std::string& path, std::string_view suffix, std::string& aside, std::string& error)
{
    constexpr int NAMES_TRIED = 100;
    for (int n = 1; n <= NAMES_TRIED; ++n) {
        aside = path + std::string(suffix) + (n == 1 ? std::string() : "." + std::to_string(n));
        // RENAME_NOREPLACE: an earlier file set aside under that name is never replaced.
#ifdef RENAME_NOREPLACE
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            return true;
        }
#else
        // Without renameat2 (the page's libc): a check, then the rename; the page never sets aside.
        struct stat taken {};
        if (::lstat(aside.c_str(), &taken) == 0) {
            errno = EEXIST;
        } else if (::rename(path.c_str(), aside.c_str()) == 0) {
            return true;
        }
#endif
        if (errno != EEXIST) {
            error = std::strerror(errno);
            return false;
        }
    }
    error = "every name up to " + quote_path(aside) + " is taken";
    return false;
}

void hold_closed_standard_streams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            const int held = ::open("/dev/null", O_RDONLY);
            if (held >= 0 && held != fd) {
                ::close(held);  // not the lowest free number: nothing more to hold
            }
        }
    }
}
