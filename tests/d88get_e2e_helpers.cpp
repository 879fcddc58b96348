/*
 * Turns a directory on the host, or the sample file list, into maps and sets that tests can
 * compare whole, and writes disk images for the tool to read. The walks do not descend into linked
 * directories, and throw if the starting directory cannot be opened.
 */
#include <filesystem>

#include "d88get_e2e.h"

namespace d88test {

namespace fs = std::filesystem;

std::map<std::string, Bytes> treeOf(const std::string& dir)
{
    std::map<std::string, Bytes> tree;
    for (const auto& item : fs::recursive_directory_iterator(dir)) {
        // is_regular_file follows links, so without the second test a link to a file would count
        // as a file.
        if (item.is_regular_file() && !item.is_symlink()) {
            tree[fs::relative(item.path(), dir).generic_string()] = readFile(item.path().string());
        }
    }
    return tree;
}

std::set<std::string> directoriesOf(const std::string& dir)
{
    std::set<std::string> found;
    for (const auto& item : fs::recursive_directory_iterator(dir)) {
        if (item.is_directory() && !item.is_symlink()) {
            found.insert(fs::relative(item.path(), dir).generic_string());
        }
    }
    return found;
}

std::set<std::string> everythingIn(const std::string& dir)
{
    std::set<std::string> found;
    for (const auto& item : fs::recursive_directory_iterator(dir)) {
        found.insert(fs::relative(item.path(), dir).generic_string());
    }
    return found;
}

std::map<std::string, Bytes> sampleTree()
{
    std::map<std::string, Bytes> tree;
    for (const HostFile& file : sampleFiles()) {
        tree[file.path] = file.data;
    }
    return tree;
}

std::string writeImage(const TempDir& dir, const FatDisk& disk, const std::string& name)
{
    std::string path = dir.file(name);
    // Goes through disk(), not raw(), so sectors listed as missing are absent from the image.
    writeFile(path, disk.disk().bytes());
    return path;
}

}  // namespace d88test
