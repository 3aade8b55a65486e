// Temporary folders for tests.
#include "test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

std::string MakeTempFolder(const std::string& tag)
{
    std::string pattern = (std::filesystem::temp_directory_path() / ("vorlak-" + tag + "-XXXXXX")).string();
    // mkdtemp creates the folder and replaces the X characters inside pattern itself, so pattern
    // then holds the real path.
    if (!mkdtemp(pattern.data()))
        return std::string();
    return pattern;
}

void RemoveFolder(const std::string& folder)
{
    std::error_code ignored;
    if (!folder.empty())
        std::filesystem::remove_all(folder, ignored);
}

bool WriteTextFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Closing flushes the buffer, so a late write error, such as a full disk, still shows in the
    // stream state tested next.
    out.close();
    return static_cast<bool>(out);
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
