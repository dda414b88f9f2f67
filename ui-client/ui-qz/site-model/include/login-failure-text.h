#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// What a failed login is told with, in the user's language: the login
// error sheets, the site pane and the Log window's rows say the same.

// Seconds a login waits for the server's first answer before it gives up.
constexpr unsigned kLoginAnswerSeconds = 10;

// The sentence for a failure: `server` is the address as the user typed
// it, with its port; the sentences of a connection that went nowhere or
// reached something else name it. `names_server` (may be null) tells
// whether the sentence did.
QString loginFailureSentence(int site_error, int protocol_error, uint64_t transfer_port, const QString& server,
                             bool* names_server = nullptr);
// The same for the Log window, read later: a forgotten session, which a
// login sheet calls "Login failed." (the login goes on afresh), says what
// it was.
QString loginFailureReason(int site_error, int protocol_error, uint64_t transfer_port, const QString& server);
// Every reason loginFailureReason can give, naming `server`; the transfer
// port of a data-connection failure is left as its placeholder.
QStringList everyLoginFailureReason(const QString& server);
// Whether the server refused the password (or the user name with it): the
// one failure a new password mends.
bool isPasswordRefusal(int protocol_error);
