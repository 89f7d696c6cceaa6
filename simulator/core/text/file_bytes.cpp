#include "core/text/file_bytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

std::string too_large_text(std::string_view name, std::string_view limit_text)
{
    return std::string(name) + " is larger than " + std::string(limit_text);
}

bool read_file_bytes(const std::string& path,
                     std::uintmax_t max_bytes,
                     std::string_view limit_text,
                     std::string& bytes,
                     std::string& error)
{
    std::error_code code;
    const std::uintmax_t size = std::filesystem::file_size(path, code);
    if (code) {
        error = "cannot read " + path + ": " + code.message();
        return false;
    }
    if (size > max_bytes) {
        error = too_large_text(path, limit_text);
        return false;
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    bytes.assign(static_cast<std::size_t>(size), '\0');
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (std::ferror(file.get())) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    bytes.resize(got);  // a file that shrank since its size was taken
    return true;
}
