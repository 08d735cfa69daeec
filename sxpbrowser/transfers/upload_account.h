// The upload account a page gives in %GV_VE_FTP_NAME, "login:password@host/folder", and the
// stored password's mask: a page holds the account with its password as "***", and "***" stands
// for the stored password only where it cannot be moved anywhere else.
//
// An account is well-formed when it is exactly one login, one password, one host and at most
// one folder: one ":" (ending the login) and one "@" (ending the password) in all, a host name of
// letters, digits, ".", "-" and "_", a folder without ":", and nothing but printable ASCII up to
// the text's end (its first NUL). Only such an account is uploaded with, unmasked or shown with
// its login, host and folder.
//
// Pure functions, thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sxpbrowser/transfers/transfer_settings.h"

namespace sxpbrowser {

// The fields as a lenient reader takes them: the login up to ":", the password up to "@", the
// host up to "\" or "/", the folder to the end without one trailing "\" or "/"; each field also
// ends at a NUL or a byte of 0x80 or above. Missing fields are empty. For telling what a text
// may hide, never for using it.
UploadAccount AccountFields(std::string_view text);

// The fields of a well-formed account; nullopt for any other text.
std::optional<UploadAccount> ParseUploadAccount(std::string_view text);

// What a page holds of the stored account: the account with its password as "***" when it is
// well-formed, "***" for any other text, and the empty text for none.
std::string ShownAccount(std::string_view stored);

// What to store for the account a page holds, `stored` being the account stored so far: the
// page's text as it is, except that a password of exactly "***" in a well-formed account for the
// stored account's host keeps the stored password.
std::string StoredAccount(std::string_view shown, std::string_view stored);

}  // namespace sxpbrowser
