// LW_upload: one file of the game folder goes to an FTP server through the outside library
// "Upload.dll", with the account a page stored in %GV_VE_FTP_NAME ("login:password@host/folder")
// or the default account of the settings. Host thread only; blocks until the upload is done.
#pragma once

#include <string_view>

#include "sxpbrowser/transfers/transfer_settings.h"

namespace sxpbrowser {

// The account text of a page: the login up to ":", the password up to "@", the host up to "\"
// or "/", the folder to the end without one trailing "\" or "/"; each field also ends at a NUL
// or a byte of 0x80 or above. Missing fields are empty.
UploadAccount ParseUploadAccount(std::string_view text);

void LwUpload(int argc, char** args, int* lens);

}  // namespace sxpbrowser
