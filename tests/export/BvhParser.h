/*
 * Parses BVH text in one pass into a ParsedBvh. Words of the HIERARCHY part drive a stack of open
 * blocks, which gives joints their parents, offsets and channels; the MOTION part is then read
 * line by line into rows of numbers. Joints are numbered in file order, so a parent's index is
 * lower than its child's. On failure ok stays false, error says why, and what was read up to that
 * point is still returned.
 */
#pragma once
// A small BVH reader for the tests: checks the structure a BVH loader relies on.

#include <array>
#include <sstream>
#include <string>
#include <vector>

struct ParsedBvhJoint
{
    std::string name;
    int parent = -1;                      // index in ParsedBvh::joints, -1 for the root
    std::array<double, 3> offset{};
    std::vector<std::string> channels;    // "Xposition" ... "Zrotation" in file order
    std::vector<std::array<double, 3>> endSites;   // offsets of its End Sites
};

struct ParsedBvh
{
    bool ok = false;
    std::string error;
    std::vector<std::string> jointNames;   // ROOT and JOINT names in file order
    std::vector<ParsedBvhJoint> joints;    // the same joints with their offsets and channels
    int endSites = 0;
    int channels = 0;
    // Stays -1 until the Frames line is reached; kept apart from frames so that a test can compare
    // the two.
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
    std::vector<int> open;   // joint of every open block; -2 for an End Site
    int pending = -1;        // the block that the next "{" opens
    while (in >> word) {
        if (word == "ROOT" || word == "JOINT") {
            // With seenRoot false a leading JOINT fails (false == false); with it true a second
            // ROOT fails (true == true).
            if ((word == "ROOT") == seenRoot)
                return fail("ROOT must come first, once");
            seenRoot = true;
            std::string name;
            in >> name;
            r.jointNames.push_back(name);
            ParsedBvhJoint joint;
            joint.name = name;
            // The parent is the innermost open joint. In "ROOT A { JOINT B", open holds 0, so B
            // gets parent 0; A itself finds the stack empty and keeps -1.
            for (auto it = open.rbegin(); it != open.rend(); ++it)
                if (*it >= 0) {
                    joint.parent = *it;
                    break;
                }
            r.joints.push_back(joint);
            pending = static_cast<int>(r.joints.size()) - 1;
        } else if (word == "End") {
            in >> word;
            if (word != "Site")
                return fail("End without Site");
            ++r.endSites;
            pending = -2;
        } else if (word == "{") {
            ++depth;
            open.push_back(pending);
        } else if (word == "}") {
            if (--depth < 0)
                return fail("unbalanced }");
            open.pop_back();
        } else if (word == "OFFSET") {
            std::array<double, 3> v{};
            for (int i = 0; i < 3; ++i)
                if (!(in >> v[static_cast<size_t>(i)]))
                    return fail("bad OFFSET");
            if (!open.empty() && open.back() >= 0)
                r.joints[static_cast<size_t>(open.back())].offset = v;
            else if (!open.empty())
                for (auto it = open.rbegin() + 1; it != open.rend(); ++it)
                    if (*it >= 0) {
                        r.joints[static_cast<size_t>(*it)].endSites.push_back(v);
                        break;
                    }
        } else if (word == "CHANNELS") {
            int n = 0;
            in >> n;
            // Summed over the joints, this is the number of values a motion row should hold.
            r.channels += n;
            for (int i = 0; i < n; ++i) {
                in >> word;
                if (!open.empty() && open.back() >= 0)
                    r.joints[static_cast<size_t>(open.back())].channels.push_back(word);
            }
        } else if (word == "MOTION") {
            break;
        } else {
            return fail("unexpected word " + word);
        }
    }
    // Also reached when the text ends without MOTION; the Frames check below then fails.
    if (depth != 0)
        return fail("unbalanced braces at MOTION");
    if (!(in >> word) || word != "Frames:" || !(in >> r.declaredFrames))
        return fail("bad Frames line");
    std::string time;
    if (!(in >> word) || word != "Frame" || !(in >> time) || time != "Time:" || !(in >> r.frameTime))
        return fail("bad Frame Time line");
    std::string line;
    // Reading frameTime leaves its line break unread, which would otherwise become an empty first
    // frame.
    std::getline(in, line);   // rest of the Frame Time line
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream values(line);
        std::vector<double> frame;
        double v;
        // Stops at the first word that is not a number; a blank line gives an empty row.
        while (values >> v)
            frame.push_back(v);
        r.frames.push_back(std::move(frame));
    }
    r.ok = true;
    return r;
}
