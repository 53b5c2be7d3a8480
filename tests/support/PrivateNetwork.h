#pragma once
// A network namespace of the test's own for the calling thread (and the processes it starts), with
// a pair of virtual Ethernet devices veth0 and veth1 holding the given IPv4 addresses. The thread
// returns to its own namespace at the end, and the namespace goes with it. Needs root; ready()
// says whether it could be made (a test skips when not).

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

class PrivateVethPair
{
public:
    // Addresses with their prefix length, e.g. "10.77.0.1/24".
    PrivateVethPair(const std::string& veth0Address, const std::string& veth1Address)
    {
        m_home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        if (m_home < 0 || ::unshare(CLONE_NEWNET) != 0) {
            m_why = std::string("no network namespace of our own: ") + std::strerror(errno);
            return;
        }
        m_inside = true;
        const std::string commands[] = {
            "ip link set lo up",
            "ip link add veth0 type veth peer name veth1",
            "ip addr add " + veth0Address + " dev veth0",
            "ip addr add " + veth1Address + " dev veth1",
            "ip link set veth0 up",
            "ip link set veth1 up",
        };
        for (const std::string& command : commands) {
            if (std::system(command.c_str()) != 0) {
                m_why = "'" + command + "' failed";
                return;
            }
        }
        m_ready = true;
    }
    ~PrivateVethPair()
    {
        if (m_inside)
            ::setns(m_home, CLONE_NEWNET);
        if (m_home >= 0)
            ::close(m_home);
    }
    PrivateVethPair(const PrivateVethPair&) = delete;
    PrivateVethPair& operator=(const PrivateVethPair&) = delete;

    bool ready() const { return m_ready; }
    const std::string& why() const { return m_why; }

private:
    int m_home = -1;
    bool m_inside = false;
    bool m_ready = false;
    std::string m_why;
};
