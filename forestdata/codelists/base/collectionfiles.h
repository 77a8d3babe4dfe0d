#pragma once
// Object files of collections and other element trees, with numbered
// backups, and the shared-use marker beside a collection's file: an INI file
// (".UZI", section "Sdileni", key "Prave_uziva") naming the computer that
// has the collection open for writing, or "nikdo".
//
// A save writes the new file beside the old one first; only when it is
// complete are the backups rotated and the new file put in place, so a
// failed save leaves the file and its backups as they were. Taking and
// giving back the marker is done under a lock of the marker's folder, so
// two programs cannot both find it free and both take it.

#include <string>
#include <string_view>

#include "core/elements/forward.h"

namespace sulka {

class TLesniMnozina;

// The root of the object file when it is an owner entity, else nil (the
// failures reported; a missing file only when asked).
TOwnerEntity* LoadOwnerEntityFile(std::string_view fileName, bool reportMissing);
// Writes the element and everything reachable from it, keeping the given
// number of numbered backups (1 the newest). False after a reported failure.
bool SaveOwnerEntityFile(TElement* element, std::string_view fileName, int backups);
// The n-th backup's name: n before the file name's last ".", or appended.
std::string BackupFileName(std::string_view fileName, int n);
// The marker of a collection file: its name up to the last "." with ".UZI".
std::string SharingMarkerFileName(std::string_view collectionFile);
// The computer named in the marker; "nikdo" for none.
std::string ReadSharingHolder(std::string_view markerFile);
// Gives the marker back when the collection is writable, checks sharing and
// this computer holds it.
void ReleaseSharingLock(TLesniMnozina* collection);

inline constexpr std::string_view kNikdo = "nikdo";

}  // namespace sulka
