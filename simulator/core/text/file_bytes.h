// The whole of a file the simulator reads for a user (a flight log, a profile), read at once and
// refused unread when larger than its limit, so a wrong file cannot fill the memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// False with one line naming the file in `error` ("PATH is larger than 256 MB", "cannot open
// PATH: ..."); `limit_text` is how that line gives the limit.
bool read_file_bytes(const std::string& path,
                     std::uintmax_t max_bytes,
                     std::string_view limit_text,
                     std::string& bytes,
                     std::string& error);
// "NAME is larger than LIMIT": why a file is refused unread, here or by a front end that has the
// file's size before its bytes (the page).
std::string too_large_text(std::string_view name, std::string_view limit_text);
