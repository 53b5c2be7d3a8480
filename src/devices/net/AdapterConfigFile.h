#pragma once
// The adapter file Resources/netcardconfig.json: the network adapters the program captures on.
//
//   {"adapters": [{"name": "eth0"}, {"name": "wlan0", "enabled": false}]}
//
// Names are Linux interface names; an entry with "enabled": false is kept in the file but not
// captured. Reading and writing are plain functions on the file; any thread.

#include <QString>
#include <QStringList>

struct AdapterConfig
{
    bool exists = false;  // the file is there
    bool valid = false;   // it could be read as an adapter file
    QString error;        // why not, when it exists and is not valid
    QStringList names;    // enabled adapters in file order, without duplicates
};

AdapterConfig readAdapterConfig(const QString& path);

// Replaces the file with the given adapters (all enabled), atomically: a failure leaves the old
// file whole. False with error when it cannot be written.
bool writeAdapterConfig(const QString& path, const QStringList& names, QString* error = nullptr);
