// Baselines: the same jobs as the library's, written the way a developer would with plain
// standard C++ (std::string, std::filesystem, snprintf), for the benchmarks to compare with.
#ifndef ZERUVIVA_BENCH_BASELINES_H
#define ZERUVIVA_BENCH_BASELINES_H

#include <string>

namespace zeruviva {
namespace bench {

// What the baselines do instead of showing a box or starting a viewer.
extern void (*g_baselineShell)(const std::string& file);
extern void (*g_baselineBox)(const std::string& text);

// The whole launch: the setting from "tavo.ini", the manual's path, the check, the answer.
int BaselineLaunch(const char* name);
// A directory text made absolute and normal, as the one-text FilePath does.
std::string BaselineFullPath(const std::string& text);
// A directory and a name joined with one separator and runs of separators collapsed.
std::string BaselineAppend(const std::string& directory, const std::string& name);
bool BaselineIsFile(const std::string& path);
// A name composed with a base directory, dot segments removed.
std::string BaselineFromBase(const std::string& name, const std::string& base);
// The missing-file message: measure, then print into a string of that size.
std::string BaselineMissingFileMessage(const char* path);

}  // namespace bench
}  // namespace zeruviva

#endif  // ZERUVIVA_BENCH_BASELINES_H
