// The files a write leaves beside its target while it is under way, and flushed copies that
// survive a crash: the unpacking library's ".<name>.partial-XXXXXX" and a whole-file write's
// ".<name>.XXXXXX" (platform/files.h). A program killed meanwhile leaves them behind; the
// rollback and the uninstaller remove them by this one rule.
#pragma once

#include <filesystem>
#include <vector>

namespace installer::install {

// Makes a rename or removal in `folder` reach the disk.
void FlushFolder(const std::filesystem::path& folder);

// Copies the regular file or link `from` to the new file `to` (replacing it), with its mode and
// times, flushed to the disk. 0, or the errno of the failure (`to` may then be left partial).
int CopyFlushed(const std::filesystem::path& from, const std::filesystem::path& to);

// Copies `from` over `to` by a flushed copy beside `to` renamed into its place, so at every
// moment `to` is either what it was or the whole copy. 0, or the errno of the failure (nothing
// is left beside `to` then).
int CopyBeside(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes the unfinished files that writes of `paths` left beside them: each folder is listed
// once, however many of the paths it holds. Names compare without case, as the paths were
// looked up.
void RemoveTemporariesBeside(const std::vector<std::filesystem::path>& paths);

}  // namespace installer::install
