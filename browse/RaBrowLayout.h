// The browse layout file (name + ".svb"): equal slots, each a 178-byte
// header (search column, edit direction, search mode, column window, last
// search text) and one 26-byte record per column (lengths, replacement
// flags, hidden flag, identifier), so a caller can keep several shapes of
// one browse.
#pragma once

#include <QByteArray>
#include <QString>

namespace browse {

struct TBrowseWork;

constexpr int kLayoutHeaderSize = 178;
constexpr int kLayoutColumnSize = 26;
constexpr int kLayoutVersion = 110;

// The slot as it would be written for the browse now.
void BuildLayoutSlot(const TBrowseWork& state, QByteArray& header, QByteArray& columns);
// Reads the state's slot and applies it; false when the file is absent,
// does not match the browse, or the slot is empty or holds values out of
// range (nothing is applied then).
bool LoadBrowseLayout(TBrowseWork& state);
// Writes the state's slot, adding empty slots before it; the file is
// replaced whole or stays as it was. False when it could not be written,
// with the Czech reason in errorText when the file refused it.
bool SaveBrowseLayout(TBrowseWork& state, QString* errorText = nullptr);

} // namespace browse
