#include "kept_runs.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "cable/screen_log.h"
#include "cable/image_file.h"

namespace {

// A picture of more changes than this would be too tall to look at: a
// failed run's changes past it are in the log alone.
const size_t MostBandsInThePicture = 200;
// Each captured row drawn this many pixels high, so that a code's one-row
// colours are plainly visible, and a grey gap between two changes.
const uint32_t RowHeight = 4, GapHeight = 3;
const Rgb Gap = {128, 128, 128};

std::vector<std::string> foldersOfThisTest;

std::string KeptRunsRoot()
{
    const char* root = getenv("K2V_KEPT_RUNS");
    return root != nullptr && *root != '\0' ? root : "/tmp";
}

// The test's full name as one path component.
std::string TestFolderName()
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "outside-a-test";
    for (char& c : name)
        if (c == '/')
            c = '_';
    return name;
}

void AddBand(const std::vector<Rgb>& pixels, uint32_t width, RgbImage* picture)
{
    for (size_t row = 0; row * width < pixels.size(); ++row)
        for (uint32_t copy = 0; copy < RowHeight; ++copy)
            picture->pixels.insert(picture->pixels.end(), pixels.begin() + row * width,
                                   pixels.begin() + (row + 1) * width);
    picture->pixels.insert(picture->pixels.end(), size_t(GapHeight) * width, Gap);
}

// The captured rows of each change the watcher logged, top to bottom in the
// log's order: the Nth band is the log's Nth line after its header.
void DrawTheChanges(const std::string& folder)
{
    ScreenLog log;
    std::string error;
    if (!ReadScreenLogFile(folder + "/screen.log", &log, &error) && log.lines.empty())
        return;
    RgbImage picture;
    picture.width = log.width;
    std::vector<Rgb> pixels;
    for (size_t line = 0; line < log.lines.size() && line < MostBandsInThePicture; ++line) {
        if (!ReadSnapshot(folder + "/screen.rgb", log, log.lines[line].snapshot, &pixels))
            pixels.assign(size_t(log.width) * log.rows, Gap);
        AddBand(pixels, log.width, &picture);
    }
    picture.height = picture.width ? uint32_t(picture.pixels.size() / picture.width) : 0;
    if (picture.height > 0)
        SavePng(folder + "/screen.png", picture);
}

void MakeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
    mkdir(path.c_str(), 0755);
}

// A run's folder holds files alone.
void RemoveRunFolder(const std::string& folder)
{
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_type != DT_DIR)
                unlink((folder + "/" + entry->d_name).c_str());
        closedir(dir);
    }
    rmdir(folder.c_str());
}

class RunKeeper : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { foldersOfThisTest.clear(); }

    void OnTestEnd(const testing::TestInfo& test) override
    {
        for (const std::string& folder : foldersOfThisTest) {
            if (!test.result()->Failed()) {
                RemoveRunFolder(folder);
                continue;
            }
            DrawTheChanges(folder);
            printf("kept for the failure: %s (the watcher's screen.log, screen.rgb and a picture of its changes, "
                   "screen.png, a band per line of the log; the host's output, host.out, and Wine's log, host.err)\n",
                   folder.c_str());
        }
        foldersOfThisTest.clear();
    }
};

}  // namespace

std::string NewRunFolder()
{
    const std::string root = KeptRunsRoot();
    MakeFolders(root);
    std::string path = root + "/" + TestFolderName() + "-XXXXXX";
    if (mkdtemp(&path[0]) == nullptr) {
        path = "/tmp/k2v-screen-XXXXXX";
        if (mkdtemp(&path[0]) == nullptr)
            return "/tmp";
    }
    foldersOfThisTest.push_back(path);
    return path;
}

void KeepTheRunsOfFailedTests()
{
    testing::UnitTest::GetInstance()->listeners().Append(new RunKeeper);
}
