// Update packages in "Internet\Cash\Upload": LW_compress packs files of the game folder into one
// (128-byte header "<path> <size>" padded with NUL bytes, then the file's bytes, per file; the
// whole packed by the host's CompressData). LW_decompress unpacks a package that carries the
// publisher's signature into "Upload\", starts the updater "Upload\Vozizer.exe" and ends the
// game. Host thread only.
//
// The signature is the Ed25519 signature of the package file's bytes, in the file
// "<package>.sig" beside it (64 bytes); the public key is the settings' UpdateKey.
#pragma once

#include <string_view>

namespace sxpbrowser {

void LwCompress(int argc, char** args, int* lens);
// Unpacks a package's bytes, whose signature has been checked, into "Upload\"; false, with
// nothing written, when they do not unpack. Entries whose names would leave "Upload\" are
// skipped.
bool UnpackUpdatePackage(std::string_view package);
// Always ends the process once it has an argument.
void LwDecompress(int argc, char** args, int* lens);

}  // namespace sxpbrowser
