#pragma once
// The folders a file's path names, made where they are missing, so that a
// program may be told to write anywhere: the timeline picture, and the
// screen log k2vhost's own watcher keeps beside it.
#include <string>

void MakeFoldersFor(const std::string& path);
// The folder of a file's path, with its slash; "" for the current one.
std::string FolderOf(const std::string& path);
