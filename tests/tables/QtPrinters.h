#pragma once
// Readable gtest output for Qt strings.
#include <ostream>

#include <QString>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
