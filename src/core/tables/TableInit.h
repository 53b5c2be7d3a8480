#pragma once
// Helpers for defining the constant tables.
//
// The tables are built in an early initialisation pass (KINO_TABLE_INIT), before the program's
// other globals, so a global elsewhere may be built from them whatever the link order.
// The make*Table helpers take the length from the literal list, so a table whose list is one
// entry short or long does not compile against its declared length.

#include <array>
#include <cstddef>
#include <string>

#include <QString>

#define KINO_TABLE_INIT __attribute__((init_priority(200)))

template <std::size_t N>
std::array<std::string, N> makeStringTable(const char* const (&texts)[N])
{
    std::array<std::string, N> out;
    for (std::size_t i = 0; i < N; ++i)
        out[i] = texts[i];
    return out;
}

template <std::size_t N>
std::array<std::wstring, N> makeWideTable(const wchar_t* const (&texts)[N])
{
    std::array<std::wstring, N> out;
    for (std::size_t i = 0; i < N; ++i)
        out[i] = texts[i];
    return out;
}

/// Qt strings from UTF-8 literals.
template <std::size_t N>
std::array<QString, N> makeQStringTable(const char* const (&texts)[N])
{
    std::array<QString, N> out;
    for (std::size_t i = 0; i < N; ++i)
        out[i] = QString::fromUtf8(texts[i]);
    return out;
}
