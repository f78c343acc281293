// What a shared file held when this station last read or wrote it, so that
// a save notices a change made meanwhile by another station and asks before
// overwriting it.
//
//     TFileStamp known = FileStampOf(path); // before reading
//     ...
//     if (!MayOverwriteChangedFile(path, known))
//         return false; // the operator keeps the other station's file
#pragma once

#include <QByteArray>
#include <QString>

namespace notice {

struct TFileStamp {
    bool Known = false;  // taken at all
    bool Exists = false; // the file was there
    bool InUse = false;  // another program or station held it: not read
    QByteArray Digest;   // of its bytes

    bool operator==(const TFileStamp& other) const = default;
};

// The file's stamp now; a file that cannot be read counts as changed.
TFileStamp FileStampOf(const QString& fileName);

// True when the save may go on: nothing is known of the file, it is as it
// was, it is gone, or the operator answers Yes to "Soubor … byl mezitím
// změněn jinde. Přepsat?" (the default is No). A file in use just now was
// not changed: it is told as in use, and nothing is saved.
bool MayOverwriteChangedFile(const QString& fileName, const TFileStamp& known);

} // namespace notice
