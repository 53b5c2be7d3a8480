/*
 * Lists running programs by walking the numeric directories of /proc and finding a file name for
 * each process. The name comes from the first source that yields one: the exe link, the command
 * line, then comm. Each call scans afresh, so a result is a snapshot.
 */
#include "platform/ProcessList.h"

#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <fstream>
#include <iterator>

namespace {

std::string baseName(const std::string& path)
{
    const size_t pos = path.find_last_of('/');
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

bool allDigits(const char* s)
{
    if (!*s)
        return false;
    for (; *s; ++s)
        if (!std::isdigit(static_cast<unsigned char>(*s)))
            return false;
    return true;
}

std::string processName(const std::string& pidDir)
{
    char buf[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t n = ::readlink((pidDir + "/exe").c_str(), buf, sizeof(buf) - 1);
    if (n > 0) {
        std::string exe(buf, size_t(n));
        const std::string deleted = " (deleted)";
        // Linux marks a replaced or removed executable this way: "/usr/bin/foo (deleted)" loses 10
        // characters and yields foo.
        if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
            exe.resize(exe.size() - deleted.size());
        return baseName(exe);
    }
    // Other users' processes: argv[0] from cmdline, then the (15-character) comm.
    std::ifstream cmd(pidDir + "/cmdline", std::ios::binary);
    std::string arg0;
    if (cmd && std::getline(cmd, arg0, '\0') && !arg0.empty())
        return baseName(arg0);
    std::ifstream comm(pidDir + "/comm");
    std::string name;
    if (comm && std::getline(comm, name))
        return name;
    // Empty when the process ended during the lookup; the caller leaves it out.
    return std::string();
}

}  // namespace

std::vector<std::string> listProcessNames()
{
    std::vector<std::string> names;
    DIR* dir = ::opendir("/proc");
    if (!dir)
        return names;
    while (dirent* ent = ::readdir(dir)) {
        if (!allDigits(ent->d_name))
            continue;
        std::string name = processName(std::string("/proc/") + ent->d_name);
        if (!name.empty())
            names.push_back(std::move(name));
    }
    ::closedir(dir);
    return names;
}

bool isProgramRunning(const std::string& executableName)
{
    if (executableName.empty())
        return false;
    // Exact, case-sensitive match on the bare file name; a path never matches.
    for (const std::string& name : listProcessNames())
        if (name == executableName)
            return true;
    return false;
}
