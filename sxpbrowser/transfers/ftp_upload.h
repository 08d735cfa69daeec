// LW_upload: one file of the game folder goes to an FTP server through the outside library
// "Upload.dll", with the account a page stored in %GV_VE_FTP_NAME ("login:password@host/folder")
// or the default account of the settings. Host thread only; blocks until the upload is done.
#pragma once

namespace sxpbrowser {

// A page's account that is not well-formed (upload_account.h) uploads nothing.
void LwUpload(int argc, char** args, int* lens);

}  // namespace sxpbrowser
