// The byte strings of the report document: its boundary line, line ending, header separator,
// results message versions, state characters and the postfix letters of result lines, which the
// writers of property result files share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::string_view cBOUNDARY_STRING = "===";
inline constexpr std::string_view cEOL = "\r\n";
inline constexpr std::string_view cTAG_SEPARATOR = ": ";
inline constexpr std::string_view cRESULTSMESSAGEVERSION = "1.4";
inline constexpr std::string_view cRESULTSMESSAGEVERSION13 = "1.3";
inline constexpr std::string_view cBECAMERELEVANT_CHAR = "+";
inline constexpr std::string_view cBECAMEIRRELEVANT_CHAR = "-";
inline constexpr std::string_view cISRELEVANT_CHAR = "=";
inline constexpr std::string_view cISIRRELEVANT_CHAR = "!";
inline constexpr std::string_view cERRORPOSTFIX = "e";
inline constexpr std::string_view cMULTIPLERESULTSPOSTFIX = "m";
inline constexpr std::string_view cUNCHANGEDPOSTFIX = "u";
inline constexpr std::string_view cFIRSTSAMPLEPOSTFIX = "f";
inline constexpr std::string_view cINSPECTORTYPEPOSTFIX = "i";
inline constexpr std::string_view cTOOBIGIndicator = "...";
inline constexpr std::string_view cNoneIndicator = "None.";
// The name of the epoch file in the action site's folder.
inline constexpr std::string_view cEpochFilename = "ActionSiteEpoch.txt";

// The name of a report copy: the report sequence number as eight lowercase hexadecimal digits,
// then `extension` (".txt" for plain copies, ".enc" for encrypted ones): 42 gives "0000002a.txt".
inline std::string ReportCopyName(std::uint32_t sequence, std::string_view extension) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string name(8, '0');
    for (int at = 7; at >= 0; --at, sequence >>= 4)
        name[static_cast<std::size_t>(at)] = digits[sequence & 0xF];
    return name.append(extension);
}
