#pragma once
// Paths taken apart as the command needs them, and the longest name a
// folder's file system takes.
#include <cstddef>
#include <string>

namespace frontend {

// "a/b.png" -> "a", "b.png" -> ".", "/b.png" -> "/".
std::string FolderOf(const std::string& path);
// "a/b.png" -> "b.png".
std::string NameOf(const std::string& path);
// `name` in `folder` as a person writes it: ("a/", "b.png") and ("a", "b.png")
// -> "a/b.png", ("/", "b.png") -> "/b.png".
std::string InFolder(const std::string& folder, const std::string& name);
// The longest file name, in bytes, the file system of `folder` takes.
size_t LongestNameIn(const std::string& folder);
// `name` cut to at most `bytes` bytes, on a whole UTF-8 character.
std::string CutName(const std::string& name, size_t bytes);

}  // namespace frontend
