// The relay-control vocabulary: every word with its exact text and length, the same texts in
// another module, and the views set before a module's own static initialisation reads them.
#include "agent/net/relaycontrol/RelayControlVocabulary.h"

#include "agent/net/relaycontrol/tests/VocabularyOtherModule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

struct Word {
    const char* name;
    UStringRef<UTF8> view;
    const char* text;
};

const Word words[] = {
    {"cREQUESTTYPE_STRING", cREQUESTTYPE_STRING, "RequestType"},
    {"cBODY_STRING", cBODY_STRING, "Body"},
    {"cARGUMENT_STRING", cARGUMENT_STRING, "Argument"},
    {"cARGUMENT1MV_STRING", cARGUMENT1MV_STRING, "Argument1MV"},
    {"cARGUMENT2_STRING", cARGUMENT2_STRING, "Argument2"},
    {"cCOMPUTERID_STRING", cCOMPUTERID_STRING, "ComputerID"},
    {"cPARENTID_STRING", cPARENTID_STRING, "ParentID"},
    {"cSEQUENCE_NUMBER", cSEQUENCE_NUMBER, "SequenceNumber"},
    {"cRELAYPATH_STRING", cRELAYPATH_STRING, "RelayPath"},
    {"cPINGSEQUENCENUMBER_STRING", cPINGSEQUENCENUMBER_STRING, "PingSequenceNumber"},
    {"cCLIENTVERSION_STRING", cCLIENTVERSION_STRING, "ClientVersion"},
    {"cMAXCHILDREN_STRING", cMAXCHILDREN_STRING, "MaxChildren"},
    {"cMAXRELAYCHILDREN_STRING", cMAXRELAYCHILDREN_STRING, "MaxRelayChildren"},
    {"cISRELAY_STRING", cISRELAY_STRING, "IsRelay"},
    {"cMINHOPS_STRING", cMINHOPS_STRING, "MinHops"},
    {"cMAXHOPS_STRING", cMAXHOPS_STRING, "MaxHops"},
    {"cROOT_STRING", cROOT_STRING, "Root"},
    {"cADAPTER_INFO", cADAPTER_INFO, "AdapterInfo"},
    {"cADAPTER_INFO_IPV6", cADAPTER_INFO_IPV6, "AdapterIpv6"},
    {"cMINRELAYVERSION_STRING", cMINRELAYVERSION_STRING, "MinRelayVersion"},
    {"cCANHANDLEMVPINGS_STRING", cCANHANDLEMVPINGS_STRING, "CanHandleMVPings"},
    {"cFORWARDTOSERVERS_STRING", cFORWARDTOSERVERS_STRING, "ForwardToServers"},
    {"cDESTSERVER_STRING", cDESTSERVER_STRING, "DestinationServer"},
    {"cWOLSUBNET_STRING", cWOLSUBNET_STRING, "WOLSubnet"},
    {"cWOLPAYLOAD_STRING", cWOLPAYLOAD_STRING, "WOLPayload"},
    {"cREQUIRESPROXY_STRING", cREQUIRESPROXY_STRING, "RequiresProxy"},
    {"cRELAYVERSION_STRING", cRELAYVERSION_STRING, "RelayVersion"},
    {"cPUSHNOTIFICATION_TYPE_STRING", cPUSHNOTIFICATION_TYPE_STRING, "PushNotifyType"},
    {"cPUSHNOTIFICATION_PAYLOAD_STRING", cPUSHNOTIFICATION_PAYLOAD_STRING, "PushNotifyPayload"},
    {"cNOTIFYALLCLIENTS_STRING", cNOTIFYALLCLIENTS_STRING, "NotifyAllClients"},
    {"cNOTIFYCLIENT_STRING", cNOTIFYCLIENT_STRING, "NotifyClient"},
    {"cREGISTERME_STRING", cREGISTERME_STRING, "RegisterMe"},
    {"cREGISTERME60_STRING", cREGISTERME60_STRING, "RegisterMe60"},
    {"cBULKREGISTERME_STRING", cBULKREGISTERME_STRING, "BulkRegisterMe"},
    {"cDOWNLOADAVAILABLE_STRING", cDOWNLOADAVAILABLE_STRING, "DownloadAvailable"},
    {"cVERSION_STRING", cVERSION_STRING, "Version"},
    {"cGETCOMPUTERID_STRING", cGETCOMPUTERID_STRING, "GetComputerID"},
    {"cISDESCENDANT_STRING", cISDESCENDANT_STRING, "IsDescendant"},
    {"cINVALIDATEANDREREGISTERME_STRING", cINVALIDATEANDREREGISTERME_STRING,
     "InvalidateAndReRegisterMe"},
    {"cFETCHCOMMANDS_STRING", cFETCHCOMMANDS_STRING, "FetchCommands"},
    {"cSEQUENCEUPDATE_STRING", cSEQUENCEUPDATE_STRING, "UpdateSequenceNumbers"},
    {"cREPLICATE_STRING", cREPLICATE_STRING, "Replicate"},
    {"cTRIGGERREPLICATE_STRING", cTRIGGERREPLICATE_STRING, "TriggerReplicate"},
    {"cPUSHNOTIFICAATION_STRING", cPUSHNOTIFICAATION_STRING, "PushNotification"},
    {"cSUCCESS_STRING", cSUCCESS_STRING, "Success"},
    {"cINVALIDSEQUENCENUMBER_STRING", cINVALIDSEQUENCENUMBER_STRING, "Invalid Sequence Number"},
    {"cRELAYREJECTCLIENT_STRING", cRELAYREJECTCLIENT_STRING, "RelayRejectClient"},
    {"cTOOMANYCHILDRELAYS_STRING", cTOOMANYCHILDRELAYS_STRING, "TooManyChildRelays"},
    {"cTOOMANYCHILDREN_STRING", cTOOMANYCHILDREN_STRING, "TooManyChildren"},
    {"cMISSINGSIGNATURE_STRING", cMISSINGSIGNATURE_STRING, "Client Signature Required"},
    {"cINVALIDSIGNATURE_STRING", cINVALIDSIGNATURE_STRING, "Invalid Registration Signature"},
    {"cPERSISTENTCONNECTION_ADDRESS", cPERSISTENTCONNECTION_ADDRESS, "x-zel-persistent-address"},
    {"cPERSISTENTCONNECTION_SUBNET", cPERSISTENTCONNECTION_SUBNET, "x-zel-persistent-subnet"},
    {"cRELAYCONTROLSERVER_HEADER", cRELAYCONTROLSERVER_HEADER, "__Relay_Control_Server1"},
    {"cREGISTRATIONHEADER_PREFIX", cREGISTRATIONHEADER_PREFIX, "x-tarnel-ridezevi"},
    {"cDEPLOYMENTSERIALNUM_HEADER", cDEPLOYMENTSERIALNUM_HEADER,
     "x-tarnel-ridezevi-deployment-serial-number"},
    {"cSIGNATURE_HEADER", cSIGNATURE_HEADER, "x-tarnel-ridezevi-register-signature"},
    {"cDATA_MAC_HEADER", cDATA_MAC_HEADER, "x-tarnel-ridezevi-register-mac-list"},
    {"cHARDWARE_INFO_HEADER", cHARDWARE_INFO_HEADER, "x-tarnel-ridezevi-register-hardware-info"},
    {"cHARDWARE_TYPE_HEADER", cHARDWARE_TYPE_HEADER, "x-tarnel-ridezevi-register-hardware-type"},
    {"cGETCOMPUTERIDRESULT_HEADER", cGETCOMPUTERIDRESULT_HEADER,
     "x-tarnel-ridezevi-getcomputerid-result"},
    {"cISDESCENDANTRESULT_HEADER", cISDESCENDANTRESULT_HEADER,
     "x-tarnel-ridezevi-isdescendant-result"},
    {"cREGISTERCOMMAND_HEADER", cREGISTERCOMMAND_HEADER, "x-zel-command-register"},
    {"cREFRESHCOMMAND_HEADER", cREFRESHCOMMAND_HEADER, "x-zel-command-forcerefresh"},
    {"cRESENDCOMMAND_HEADER", cRESENDCOMMAND_HEADER, "x-zel-command-resendreport"},
    {"cSITEVERSION_HEADER", cSITEVERSION_HEADER, "x-zel-command-siteversion"},
    {"cHASITEVERSION_HEADER", cHASITEVERSION_HEADER, "x-zel-command-hasiteversion"},
    {"cADAPTERINFO_HEADER", cADAPTERINFO_HEADER, "x-zel-wakeonlan-adapterinfo"},
    {"cPERSISTENTCONNECTION_HEADER", cPERSISTENTCONNECTION_HEADER, "x-zel-persistent-connection"},
    {"cRELAYCHAIN_HEADER", cRELAYCHAIN_HEADER, "x-tarnel-ridezevi-relay-chain"},
    {"cDMZPERSISTENT_HEADER", cDMZPERSISTENT_HEADER, "x-zel-dmz-persistent-header"},
    {"cREALADDRDMZPERSISTENT_HEADER", cREALADDRDMZPERSISTENT_HEADER, "x-zel-dmz-address"},
    {"cSEQUENCEUPDATEVERSION_STRING", cSEQUENCEUPDATEVERSION_STRING, "ZELSequenceUpdate 1.0"},
    {"cRELAYCHAIN_DIVIDER", cRELAYCHAIN_DIVIDER, " - "},
    {"cRELAYCHAIN_SUCCESS", cRELAYCHAIN_SUCCESS, "S"},
    {"cRELAYCHAIN_FAIL", cRELAYCHAIN_FAIL, "F"},
    {"cRELAYCHAIN_DIVIDER_NODE", cRELAYCHAIN_DIVIDER_NODE, ":"},
    {"cRELAYCHAIN_COMPUTER_NAME_OPEN", cRELAYCHAIN_COMPUTER_NAME_OPEN, "("},
    {"cRELAYCHAIN_COMPUTER_NAME_CLOSE", cRELAYCHAIN_COMPUTER_NAME_CLOSE, ")"},
    {"cRELACHAIN_NODE_SERVER", cRELACHAIN_NODE_SERVER, "s"},
    {"cRELACHAIN_NODE_RELAY", cRELACHAIN_NODE_RELAY, "r"},
    {"cRELACHAIN_NODE_CLIENT", cRELACHAIN_NODE_CLIENT, "c"},
};

TEST(RelayControlVocabularyTest, EveryWordHasItsTextAndLength) {
    std::set<std::string> names;
    for (const Word& word : words) {
        names.insert(word.name);
        EXPECT_EQ(EncodingCast<std::string>(word.view), word.text) << word.name;
        EXPECT_EQ(word.view.SizeInUnits(), std::strlen(word.text)) << word.name;
    }
    EXPECT_EQ(names.size(), std::size(words));
    EXPECT_EQ(std::size(words), 82u);
    EXPECT_EQ(cREQUESTTYPE_STRING.SizeInUnits(), 11u);
    EXPECT_EQ(cDEPLOYMENTSERIALNUM_HEADER.SizeInUnits(), 42u);
    EXPECT_EQ(cRELAYCHAIN_DIVIDER.SizeInUnits(), 3u);
}

TEST(RelayControlVocabularyTest, AnotherModuleSeesTheSameTexts) {
    for (const Word& word : words)
        EXPECT_EQ(EncodingCast<std::string>(VocabularyTesting::OtherModuleView(word.name)),
                  EncodingCast<std::string>(word.view))
            << word.name;
    EXPECT_EQ(VocabularyTesting::CopiedAtStart(), "RequestType");
}

// Header names travel lower case; the words are plain ASCII.
TEST(RelayControlVocabularyTest, HeaderNamesAreLowerCaseAscii) {
    for (const Word& word : words) {
        const std::string text = word.text;
        for (unsigned char c : text)
            EXPECT_LT(c, 0x80) << word.name;
        if (text.rfind("x-", 0) != 0) continue;
        for (unsigned char c : text)
            EXPECT_FALSE(c >= 'A' && c <= 'Z') << word.name;
    }
}

} // namespace
