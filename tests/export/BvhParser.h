#pragma once
// A small BVH reader for the tests: checks the structure a BVH loader relies on.

#include <sstream>
#include <string>
#include <vector>

struct ParsedBvh
{
    bool ok = false;
    std::string error;
    std::vector<std::string> jointNames;   // ROOT and JOINT names in file order
    int endSites = 0;
    int channels = 0;
    int declaredFrames = -1;
    double frameTime = 0.0;
    std::vector<std::vector<double>> frames;
};

inline ParsedBvh parseBvh(const std::string& text)
{
    ParsedBvh r;
    std::istringstream in(text);
    std::string word;
    int depth = 0;
    auto fail = [&](const std::string& e) { r.error = e; return r; };
    if (!(in >> word) || word != "HIERARCHY")
        return fail("no HIERARCHY");
    bool seenRoot = false;
    while (in >> word) {
        if (word == "ROOT" || word == "JOINT") {
            if ((word == "ROOT") == seenRoot)
                return fail("ROOT must come first, once");
            seenRoot = true;
            std::string name;
            in >> name;
            r.jointNames.push_back(name);
        } else if (word == "End") {
            in >> word;
            if (word != "Site")
                return fail("End without Site");
            ++r.endSites;
        } else if (word == "{") {
            ++depth;
        } else if (word == "}") {
            if (--depth < 0)
                return fail("unbalanced }");
        } else if (word == "OFFSET") {
            double v;
            for (int i = 0; i < 3; ++i)
                if (!(in >> v))
                    return fail("bad OFFSET");
        } else if (word == "CHANNELS") {
            int n = 0;
            in >> n;
            r.channels += n;
            for (int i = 0; i < n; ++i)
                in >> word;
        } else if (word == "MOTION") {
            break;
        } else {
            return fail("unexpected word " + word);
        }
    }
    if (depth != 0)
        return fail("unbalanced braces at MOTION");
    if (!(in >> word) || word != "Frames:" || !(in >> r.declaredFrames))
        return fail("bad Frames line");
    std::string time;
    if (!(in >> word) || word != "Frame" || !(in >> time) || time != "Time:" || !(in >> r.frameTime))
        return fail("bad Frame Time line");
    std::string line;
    std::getline(in, line);   // rest of the Frame Time line
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream values(line);
        std::vector<double> frame;
        double v;
        while (values >> v)
            frame.push_back(v);
        r.frames.push_back(std::move(frame));
    }
    r.ok = true;
    return r;
}
