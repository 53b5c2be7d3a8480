#pragma once
// Router group records as discovery builds them, and the directory the decoder asks whether a
// frame comes from a router that discovery lists for its suit.
// Plain values; copies cross threads by value.

#include <QMetaType>

#include <array>
#include <cstdint>
#include <vector>

// One router of a group, from its discovery reply or announce.
struct ChildRouter_TypeDef
{
    std::uint32_t ipv4 = 0;           // first octet in the most significant byte
    std::uint16_t port = 0;           // the router's command port
    std::uint32_t wifiChannel = 0;    // channel index 1..39; 0 when the router reported another value
    std::array<std::uint8_t, 6> mac{};
    std::uint32_t version = 0;        // major in bits 8..15, minor in bits 0..7
};

// One router group: the routers that serve one suit number on one network card.
struct RemoteKD3440_TypeDef
{
    std::uint32_t suitNumber = 0;
    std::uint8_t suitProperty = 0;    // 0 full suit, 1 gloves only
    int cardIndex = -1;
    std::vector<ChildRouter_TypeDef> childs;
    double lastSeenMs = 0.0;          // monitor clock of the last reply or announce
    bool lost = false;                // silent for longer than the discovery timeout
};

Q_DECLARE_METATYPE(RemoteKD3440_TypeDef)

// Answers whether a frame from (ip, mac) on a card may carry records of a suit.
// Thread rule: called on the capture thread; implementations guard their own data.
class RouterDirectory
{
public:
    virtual ~RouterDirectory() = default;
    virtual bool isRouterOfSuit(int card, std::uint32_t suit, std::uint32_t ipv4,
                                const std::array<std::uint8_t, 6>& mac) const = 0;
};
