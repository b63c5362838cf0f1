// Texts of masthead files for tests: a signed file around an entity, and a masthead entity with
// given header fields. The signature part is never checked, so it holds placeholder bytes.
#pragma once

#include <string>

namespace MastheadTesting {

// A multipart/signed file around `entity`, with the outer `boundary`.
inline std::string Signed(const std::string& entity, const std::string& boundary = "outer") {
    return "MIME-Version: 1.0\n"
           "Content-Type: multipart/signed; protocol=\"application/x-pkcs7-signature\"; "
           "micalg=sha1; boundary=\"" +
           boundary +
           "\"\n"
           "\n"
           "This is an S/MIME signed message\n"
           "--" +
           boundary + "\n" + entity + "\n--" + boundary +
           "\n"
           "Content-Type: application/x-pkcs7-signature\n"
           "\n"
           "MIIBsignaturebytes\n"
           "--" +
           boundary + "--\n";
}

// A masthead entity: `fields` (each ending in a line feed), the masthead's content type, and a
// body of one text part.
inline std::string Entity(const std::string& fields) {
    return fields + "Content-Type: multipart/related; type=\"application/x-Dravin-Site-Masthead\"; "
                    "boundary=\"inner\"\n"
                    "\n"
                    "--inner\n"
                    "Content-Type: text/plain\n"
                    "\n"
                    "A site.\n"
                    "--inner--";
}

} // namespace MastheadTesting
