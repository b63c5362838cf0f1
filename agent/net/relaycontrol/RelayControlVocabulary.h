// The relay-control vocabulary: the query keys, request types, result words, header names and
// relay-chain pieces that the agent and its relays share on the relay-control path. A request
// URL is the relay-control CGI URL, "?", cREQUESTTYPE_STRING, "=", the request type, then "&",
// name, "=", value for each further field; the callers build it. The vocabulary also holds words
// the agent itself never sends or reads, so that it stays the one list both sides speak. Four
// names are misspelt on purpose (cPUSHNOTIFICAATION_STRING and the three cRELACHAIN_NODE_*
// kinds); their texts are right.
//
// Every module that includes this header gets its own read-only views, set by its static
// initialisation, all over equal texts.
#pragma once

#include "foundation/core/textview/UStringRef.h"

// Field names: query keys of relay-control requests and fields of the registration body.
static const UStringRef<UTF8> cREQUESTTYPE_STRING = U8("RequestType");
static const UStringRef<UTF8> cBODY_STRING = U8("Body");
static const UStringRef<UTF8> cARGUMENT_STRING = U8("Argument");
static const UStringRef<UTF8> cARGUMENT1MV_STRING = U8("Argument1MV");
static const UStringRef<UTF8> cARGUMENT2_STRING = U8("Argument2");
static const UStringRef<UTF8> cCOMPUTERID_STRING = U8("ComputerID");
static const UStringRef<UTF8> cPARENTID_STRING = U8("ParentID");
static const UStringRef<UTF8> cSEQUENCE_NUMBER = U8("SequenceNumber");
static const UStringRef<UTF8> cRELAYPATH_STRING = U8("RelayPath");
static const UStringRef<UTF8> cPINGSEQUENCENUMBER_STRING = U8("PingSequenceNumber");
static const UStringRef<UTF8> cCLIENTVERSION_STRING = U8("ClientVersion");
static const UStringRef<UTF8> cMAXCHILDREN_STRING = U8("MaxChildren");
static const UStringRef<UTF8> cMAXRELAYCHILDREN_STRING = U8("MaxRelayChildren");
static const UStringRef<UTF8> cISRELAY_STRING = U8("IsRelay");
static const UStringRef<UTF8> cMINHOPS_STRING = U8("MinHops");
static const UStringRef<UTF8> cMAXHOPS_STRING = U8("MaxHops");
static const UStringRef<UTF8> cROOT_STRING = U8("Root");
static const UStringRef<UTF8> cADAPTER_INFO = U8("AdapterInfo");
static const UStringRef<UTF8> cADAPTER_INFO_IPV6 = U8("AdapterIpv6");
static const UStringRef<UTF8> cMINRELAYVERSION_STRING = U8("MinRelayVersion");
static const UStringRef<UTF8> cCANHANDLEMVPINGS_STRING = U8("CanHandleMVPings");
static const UStringRef<UTF8> cFORWARDTOSERVERS_STRING = U8("ForwardToServers");
static const UStringRef<UTF8> cDESTSERVER_STRING = U8("DestinationServer");
static const UStringRef<UTF8> cWOLSUBNET_STRING = U8("WOLSubnet");
static const UStringRef<UTF8> cWOLPAYLOAD_STRING = U8("WOLPayload");
static const UStringRef<UTF8> cREQUIRESPROXY_STRING = U8("RequiresProxy");
static const UStringRef<UTF8> cRELAYVERSION_STRING = U8("RelayVersion");
static const UStringRef<UTF8> cPUSHNOTIFICATION_TYPE_STRING = U8("PushNotifyType");
static const UStringRef<UTF8> cPUSHNOTIFICATION_PAYLOAD_STRING = U8("PushNotifyPayload");

// Request types: the values of "RequestType".
static const UStringRef<UTF8> cNOTIFYALLCLIENTS_STRING = U8("NotifyAllClients");
static const UStringRef<UTF8> cNOTIFYCLIENT_STRING = U8("NotifyClient");
static const UStringRef<UTF8> cREGISTERME_STRING = U8("RegisterMe");
static const UStringRef<UTF8> cREGISTERME60_STRING = U8("RegisterMe60");
static const UStringRef<UTF8> cBULKREGISTERME_STRING = U8("BulkRegisterMe");
static const UStringRef<UTF8> cDOWNLOADAVAILABLE_STRING = U8("DownloadAvailable");
static const UStringRef<UTF8> cVERSION_STRING = U8("Version");
static const UStringRef<UTF8> cGETCOMPUTERID_STRING = U8("GetComputerID");
static const UStringRef<UTF8> cISDESCENDANT_STRING = U8("IsDescendant");
static const UStringRef<UTF8> cINVALIDATEANDREREGISTERME_STRING = U8("InvalidateAndReRegisterMe");
static const UStringRef<UTF8> cFETCHCOMMANDS_STRING = U8("FetchCommands");
static const UStringRef<UTF8> cSEQUENCEUPDATE_STRING = U8("UpdateSequenceNumbers");
static const UStringRef<UTF8> cREPLICATE_STRING = U8("Replicate");
static const UStringRef<UTF8> cTRIGGERREPLICATE_STRING = U8("TriggerReplicate");
static const UStringRef<UTF8> cPUSHNOTIFICAATION_STRING = U8("PushNotification");

// Result words of relay-control answers.
static const UStringRef<UTF8> cSUCCESS_STRING = U8("Success");
static const UStringRef<UTF8> cINVALIDSEQUENCENUMBER_STRING = U8("Invalid Sequence Number");
static const UStringRef<UTF8> cRELAYREJECTCLIENT_STRING = U8("RelayRejectClient");
static const UStringRef<UTF8> cTOOMANYCHILDRELAYS_STRING = U8("TooManyChildRelays");
static const UStringRef<UTF8> cTOOMANYCHILDREN_STRING = U8("TooManyChildren");
static const UStringRef<UTF8> cMISSINGSIGNATURE_STRING = U8("Client Signature Required");
static const UStringRef<UTF8> cINVALIDSIGNATURE_STRING = U8("Invalid Registration Signature");

// Header names (lower case) and the name of the setting that holds the first configured relay.
static const UStringRef<UTF8> cPERSISTENTCONNECTION_ADDRESS = U8("x-zel-persistent-address");
static const UStringRef<UTF8> cPERSISTENTCONNECTION_SUBNET = U8("x-zel-persistent-subnet");
static const UStringRef<UTF8> cRELAYCONTROLSERVER_HEADER = U8("__Relay_Control_Server1");
static const UStringRef<UTF8> cREGISTRATIONHEADER_PREFIX = U8("x-tarnel-ridezevi");
static const UStringRef<UTF8> cDEPLOYMENTSERIALNUM_HEADER =
    U8("x-tarnel-ridezevi-deployment-serial-number");
static const UStringRef<UTF8> cSIGNATURE_HEADER = U8("x-tarnel-ridezevi-register-signature");
static const UStringRef<UTF8> cDATA_MAC_HEADER = U8("x-tarnel-ridezevi-register-mac-list");
static const UStringRef<UTF8> cHARDWARE_INFO_HEADER =
    U8("x-tarnel-ridezevi-register-hardware-info");
static const UStringRef<UTF8> cHARDWARE_TYPE_HEADER =
    U8("x-tarnel-ridezevi-register-hardware-type");
static const UStringRef<UTF8> cGETCOMPUTERIDRESULT_HEADER =
    U8("x-tarnel-ridezevi-getcomputerid-result");
static const UStringRef<UTF8> cISDESCENDANTRESULT_HEADER =
    U8("x-tarnel-ridezevi-isdescendant-result");
static const UStringRef<UTF8> cREGISTERCOMMAND_HEADER = U8("x-zel-command-register");
static const UStringRef<UTF8> cREFRESHCOMMAND_HEADER = U8("x-zel-command-forcerefresh");
static const UStringRef<UTF8> cRESENDCOMMAND_HEADER = U8("x-zel-command-resendreport");
static const UStringRef<UTF8> cSITEVERSION_HEADER = U8("x-zel-command-siteversion");
static const UStringRef<UTF8> cHASITEVERSION_HEADER = U8("x-zel-command-hasiteversion");
static const UStringRef<UTF8> cADAPTERINFO_HEADER = U8("x-zel-wakeonlan-adapterinfo");
static const UStringRef<UTF8> cPERSISTENTCONNECTION_HEADER = U8("x-zel-persistent-connection");
static const UStringRef<UTF8> cRELAYCHAIN_HEADER = U8("x-tarnel-ridezevi-relay-chain");
static const UStringRef<UTF8> cDMZPERSISTENT_HEADER = U8("x-zel-dmz-persistent-header");
static const UStringRef<UTF8> cREALADDRDMZPERSISTENT_HEADER = U8("x-zel-dmz-address");

// Body tag of a sequence-number update.
static const UStringRef<UTF8> cSEQUENCEUPDATEVERSION_STRING = U8("ZELSequenceUpdate 1.0");

// Pieces of the relay-chain log lines and messages.
static const UStringRef<UTF8> cRELAYCHAIN_DIVIDER = U8(" - ");
static const UStringRef<UTF8> cRELAYCHAIN_SUCCESS = U8("S");
static const UStringRef<UTF8> cRELAYCHAIN_FAIL = U8("F");
static const UStringRef<UTF8> cRELAYCHAIN_DIVIDER_NODE = U8(":");
static const UStringRef<UTF8> cRELAYCHAIN_COMPUTER_NAME_OPEN = U8("(");
static const UStringRef<UTF8> cRELAYCHAIN_COMPUTER_NAME_CLOSE = U8(")");
static const UStringRef<UTF8> cRELACHAIN_NODE_SERVER = U8("s");
static const UStringRef<UTF8> cRELACHAIN_NODE_RELAY = U8("r");
static const UStringRef<UTF8> cRELACHAIN_NODE_CLIENT = U8("c");
