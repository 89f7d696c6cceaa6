// Writes a file for a user (the instrument's memory, the window's settings, pictures, GIFs, JUnit
// reports) so that it lands whole or not at all: the bytes go into a temporary file beside the
// target, which is flushed and synced, then renamed over the target, and the folder is synced.
// Until that rename the old file is untouched, so a full disk, a write error or a kill -9 half-way
// leaves it byte for byte; on an error the temporary is removed. A kill -9 may leave the
// temporary behind (NAME.save-XXXXXX), never a damaged NAME.
//
// A symbolic link is followed: the file it names is replaced, the link stays. A replaced file keeps
// its permissions; a new one gets the umask's. A folder or a socket is never a target; a FIFO or a
// device (/dev/null, /dev/stdout) has nothing to replace and is written straight when the caller
// allows it, else refused.
#pragma once

#include <string>
#include <string_view>

class FileSave {
public:
    enum class Devices { Refused, WrittenStraight };

    explicit FileSave(std::string path, Devices devices = Devices::WrittenStraight);
    FileSave(const FileSave&) = delete;
    FileSave& operator=(const FileSave&) = delete;
    // Not committed: the temporary is removed and the target left as it was.
    ~FileSave();

    // Makes the temporary. False with the reason ("Permission denied", "it is a folder").
    bool open(std::string& error);
    // False once a write has failed; commit() gives the reason.
    bool write(std::string_view bytes);
    // Flushes, syncs and renames the temporary over the target. False with the reason; the target is
    // then as it was before open(). Closed either way.
    bool commit(std::string& error);
    // Drops what was written; the target stays as it was.
    void discard();

    bool is_open() const { return fd_ >= 0; }
    // errno of the first failed write, or 0.
    int write_error() const { return error_; }
    const std::string& path() const { return path_; }

private:
    bool flush();
    void close_and_remove();

    std::string path_;
    Devices devices_;
    std::string target_;     // the file replaced: path_ with its links followed
    std::string temporary_;  // empty when writing straight into a device or FIFO
    int fd_ = -1;
    int error_ = 0;  // errno of the first failed write
    std::string buffer_;
};

// `bytes` as the whole of `path`, through a FileSave. False with the reason in `error`.
bool save_file_bytes(const std::string& path,
                     std::string_view bytes,
                     std::string& error,
                     FileSave::Devices devices = FileSave::Devices::WrittenStraight);

// Why `path` is no file to read or replace: "it is a folder", "it is a FIFO", "it is a device", "it
// is a socket"; empty when it is a regular file (through links) or does not exist.
std::string special_file_kind(const std::string& path);

// Renames `path` to PATH + `suffix`, or PATH + `suffix` + ".2", ".3"... when that is taken: never
// over another file. True with the new name in `aside`; false with the reason in `error`.
bool set_file_aside(const std::string& path, std::string_view suffix, std::string& aside, std::string& error);

// At a program's start: a standard stream the caller closed would hand its number to the next file
// opened (a save's temporary, a pseudo-terminal), and what the program prints would land in it.
// /dev/null opened read-only takes the number instead: writes to it still fail, so they are seen.
void hold_closed_standard_streams();
