/*
 * Works on paths purely as text, apart from the two functions at the end that ask the system.
 * openvrtrack chains them: it strips the executable's name to get a folder, makes the manifest
 * path absolute against it and tests that the file exists. Failure is passed along as an empty
 * string, which pathIsAbsolute and fileExists both answer with false.
 */
#include "trackers/VrPaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

char sep(char slash)
{
    return slash ? slash : pathDefaultSlash();
}

}  // namespace

char pathDefaultSlash()
{
    return '/';
}

std::string pathStripFileName(const std::string& path, char slash)
{
    // Only the chosen separator counts. "/opt/app/run" gives "/opt/app", and "/run" gives an empty
    // text.
    const std::size_t at = path.rfind(sep(slash));
    return at == std::string::npos ? path : path.substr(0, at);
}

bool pathIsAbsolute(const std::string& path, char slash)
{
    return !path.empty() && path.front() == sep(slash);
}

std::string pathJoin(const std::string& first, const std::string& second, char slash)
{
    if (first.empty())
        return second;
    std::string out = first;
    // With first "/" the slash is popped and added again, so joining "a" gives "/a".
    if (out.back() == '/' || out.back() == '\\')
        out.pop_back();
    out += sep(slash);
    out += second;
    return out;
}

std::string pathFixSlashes(const std::string& path, char slash)
{
    std::string out = path;
    const char s = sep(slash);
    for (char& c : out)
        if (c == '/' || c == '\\')
            c = s;
    return out;
}

std::string pathCompact(const std::string& path, char slash)
{
    const char s = sep(slash);
    std::string p = pathFixSlashes(path, s);
    // 1. "/./" becomes "/".
    for (std::size_t i = 0; i + 3 < p.size();) {
        // After an erase i stays put, so a run of steps collapses: "/a/././b" becomes "/a/./b" and
        // then "/a/b".
        if (p[i] == s && p[i + 1] == '.' && p[i + 2] == s)
            p.erase(i, 2);
        else
            ++i;
    }
    // 2. A trailing "/." loses its dot.
    if (p.size() > 2 && p[p.size() - 2] == s && p.back() == '.')
        p.pop_back();
    // 3. A leading "./" goes.
    if (p.size() > 2 && p[0] == '.' && p[1] == s)
        p.erase(0, 2);
    // 4. "name/.." steps are removed, from the start each time.
    for (;;) {
        std::size_t dots = std::string::npos;
        for (std::size_t i = 1; i + 1 < p.size(); ++i) {
            // A ".." counts only as a whole step, between separators or at the end, so a name such
            // as "..x" is left alone.
            if (p[i - 1] == s && p[i] == '.' && p[i + 1] == '.' && (i + 2 == p.size() || p[i + 2] == s)) {
                dots = i;
                break;
            }
        }
        if (dots == std::string::npos)
            break;
        if (dots == 1)
            return std::string();  // above the root
        const std::size_t prev = dots >= 2 ? p.rfind(s, dots - 2) : std::string::npos;
        const std::size_t start = prev == std::string::npos ? 0 : prev + 1;
        const std::size_t end = dots + 2 < p.size() ? dots + 3 : dots + 2;
        // In "/a/b/../c" dots is 5 and prev is 2, so characters 3 to 7, "b/../", go and "/a/c"
        // remains. Each pass shortens the text, so the loop ends.
        p.erase(start, end - start);
    }
    return p;
}

std::string pathMakeAbsolute(const std::string& relative, const std::string& base, char slash)
{
    // An absolute path is returned as it stands, without compacting.
    if (pathIsAbsolute(relative, slash))
        return relative;
    if (!pathIsAbsolute(base, slash))
        return std::string();
    const std::string out = pathCompact(pathJoin(base, relative, slash), slash);
    return pathIsAbsolute(out, slash) ? out : std::string();
}

std::string executablePath()
{
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    // readlink writes no terminator and returns -1 on failure, so the string is built from the
    // returned count.
    return n > 0 ? std::string(buffer.data(), std::size_t(n)) : std::string();
}

bool fileExists(const std::string& path)
{
    struct stat st;
    // stat succeeds for a folder as well, so this means that something exists at the path.
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}
