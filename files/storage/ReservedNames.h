// The reserved names of the agent's storage: every fixed file and folder name, the reserved
// prefixes and the content-file extensions, defined once so that the agent, the query tools and
// the user-interface program agree on the names on disk. The storage layout (StoragePath) joins
// them into locations; the content-file types (files/names) map the extensions to kinds.
//
// Each is a view of a literal without its terminating NUL, made during static initialisation of
// every unit that includes this header (inline variables have one guarded initialisation), so
// they are ready before any code of that unit reads them. The three empty extensions are views
// without bytes. Names are compared as UTF-8 bytes; whether case counts is the user's choice.
// A constant without a comment is kept for the shared table though no code of the agent reads it.
#pragma once

#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"

// clang-format off
// The user-interface program beside the agent.
inline const UStringRef<UTF8> cRESERVED_FILENAME_UIAPP = U8("XZELClientUI");
// The trigger program beside the agent.
inline const UStringRef<UTF8> cRESERVED_FILENAME_UITRIGGERAPP = U8("TriggerClientUI");
// The user-interface reference folder in the library folder.
inline const UStringRef<UTF8> cRESERVED_DIRECTORY_UIREFERENCE = U8("Reference");
inline const UStringRef<UTF8> cRESERVED_FILENAME_DEPLOY_MASTHEAD = U8("ActionSite.azqm");
inline const UStringRef<UTF8> cRESERVED_DIRECTORY_LIB = U8("ZELLib");
inline const UStringRef<UTF8> cRESERVED_DIRECTORY_TKOLIB = U8("TKOLib");
// The key-storage folder of the client.
inline const UStringRef<UTF8> cRESERVED_CLIENT_KEYSTORAGE_DIR = U8("KeyStorage");
// The client's private key in the key storage.
inline const UStringRef<UTF8> cRESERVED_CLIENT_KEYSTORAGE_KEY = U8("__ClientKey.pvk");
// The client's certificate request.
inline const UStringRef<UTF8> cRESERVED_CLIENT_KEYSTORAGE_CERT_REQUEST = U8("__ClientCertRequest.req");
// The client certificate.
inline const UStringRef<UTF8> cRESERVED_CLIENT_KEYSTORAGE_CLIENT_CERTIFICATE = U8("__ClientCertificate.crt");
// The certificate of the authority that issued the client certificate.
inline const UStringRef<UTF8> cRESERVED_CLIENT_KEYSTORAGE_CLIENTCA_CERTIFICATE = U8("__ClientCACertificate.crt");
// The legacy client certificate.
inline const UStringRef<UTF8> cRESERVED_CLIENT_KEYSTORAGE_CLIENT_CERTIFICATE_LEGACY = U8("__ClientCertLegacy.crt");
// The legacy certificate of the issuing authority.
inline const UStringRef<UTF8> cRESERVED_CLIENT_KEYSTORAGE_CLIENTCA_CERTIFICATE_LEGACY = U8("__ClientCACertLegacy.crt");
// The client certificate chain, read by the configuration of the agent's HTTPS server.
inline const UStringRef<UTF8> cRESERVED_CLIENT_KEYSTORAGE_CLIENT_CERTIFICATE_CHAIN = U8("__ClientCertificateChain.crt");
// The data folder in the storage folder.
inline const UStringRef<UTF8> cRESERVED_DIRECTORY_DATA = U8("__ZELData");
// The report file.
inline const UStringRef<UTF8> cRESERVED_FILENAME_REPORT = U8("__report");
// The report file of a server-pushed fast query.
inline const UStringRef<UTF8> cRESERVED_FAST_EVAL_FILENAME_REPORT = U8("__fasteval_report");
inline const UStringRef<UTF8> cRESERVED_FILENAME_ENCRYPTED_REPORT = U8("__encrypted_report");
// User-interface support folder.
inline const UStringRef<UTF8> cRESERVED_DIRECTORY_UISUPPORT = U8("__UISupport");
// User-interface cache folder.
inline const UStringRef<UTF8> cRESERVED_DIRECTORY_UICACHE = U8("__UICache");
// The user-interface session folder.
inline const UStringRef<UTF8> cRESERVED_DIRECTORY_UISESSION = U8("__UISession");
// The global folder in the data folder.
inline const UStringRef<UTF8> cRESERVED_DIRECTORY_GLOBAL = U8("__Global");
// The global options file.
inline const UStringRef<UTF8> cRESERVED_FILENAME_GLOBAL_OPTIONS = U8("Options");
// A temporary bitmap file.
inline const UStringRef<UTF8> cRESERVED_FILENAME_TEMPORARY_BITMAP = U8("addsite.bmp");
// The relay list file, read when relay selection starts.
inline const UStringRef<UTF8> cRESERVED_FILENAME_RELAYLIST = U8("Relays.dat");
// The agent's revocation store.
inline const UStringRef<UTF8> cRESERVED_FILENAME_REVOCATIONSTORE = U8("__revocations");
inline const UStringRef<UTF8> cRESERVED_FILENAME_REVOCATIONLIST = U8("Revocations.crl");
// A site's revocation data, read when the revocation store is updated.
inline const UStringRef<UTF8> cRESERVED_FILENAME_REVOCATIONDAT = U8("Revocations.dat");
// The log folder.
inline const UStringRef<UTF8> cRESERVED_DIRECTORY_LOGGING = U8("Logs");
// The action-history database.
inline const UStringRef<UTF8> cRESERVED_DIRECTORY_ACTIONHISTORY = U8("ActionHistory.db");
// The power-history database.
inline const UStringRef<UTF8> cRESERVED_DIRECTORY_POWERHISTORY = U8("PowerHistory.db");
// The user-settings database.
inline const UStringRef<UTF8> cRESERVED_DIRECTORY_USERSETTINGS = U8("UserSettings.db");
// Marker file whose presence asks for a full report.
inline const UStringRef<UTF8> cRESERVED_FILENAME_FULL_REPORT_NEEDED = U8("__fullReportNeeded");
// The report sequence-number file.
inline const UStringRef<UTF8> cRESERVED_FILENAME_REPORT_SEQUENCE_DATA = U8("ReportSequenceData");
// The application-usage statistics folder.
inline const UStringRef<UTF8> cRESERVED_USAGE_DIRECTORY_STATISTICS = U8("UsageData");
// The relay-chain folder.
inline const UStringRef<UTF8> cRESERVED_DIRECTORY_RELAYCHAIN = U8("RelayChain");
// The name of the technical-support site.
inline const UStringRef<UTF8> cRESERVED_TECH_SUPPRT_SITE_NAME = U8("Tarnel");
// A site's icon.
inline const UStringRef<UTF8> cRESERVED_SITE_ICONFILENAME = U8("siteicon.bmp");
// A site's small icon.
inline const UStringRef<UTF8> cRESERVED_SITE_ICONFILENAME_SMALL = U8("siteicos.bmp");
// A site's large icon.
inline const UStringRef<UTF8> cRESERVED_SITE_ICONFILENAME_LARGE = U8("siteicol.bmp");
// A site's profile page.
inline const UStringRef<UTF8> cRESERVED_PROFILE_FILENAME = U8("Profile.htm");
// The temporary profile page.
inline const UStringRef<UTF8> cRESERVED_PROFILE_TEMPNAME = U8("__ofile.htm");
// The file that the action command for appending text writes to.
inline const UStringRef<UTF8> cRESERVED_APPEND_FILENAME = U8("__appendfile");
// The file that the action command for creating a file writes to.
inline const UStringRef<UTF8> cRESERVED_CREATE_FILENAME = U8("__createfile");
// The user-interface image.
inline const UStringRef<UTF8> cRESERVED_UIIMAGE_FILENAME = U8("_clientui.ico");
// A site's certificate store, read when action signatures are verified and when revocations are updated.
inline const UStringRef<UTF8> cRESERVED_CERTIFICATES_FILENAME = U8("CertStore.dat");
// The download folder (of a site, and of the current action).
inline const UStringRef<UTF8> cRESERVED_DIRECTORY_DOWNLOAD = U8("__Download");
// The debug download folder.
inline const UStringRef<UTF8> cRESERVED_DIRECTORY_DEBUGDOWNLOAD = U8("__DebugDownload");
// The cache folder.
inline const UStringRef<UTF8> cRESERVED_DIRECTORY_CACHE = U8("__Cache");
// The peer-sharing cache folder.
inline const UStringRef<UTF8> cRESERVED_DIRECTORY_PEERCACHE = U8("__PeerCache");
// The plug-in folder.
inline const UStringRef<UTF8> cRESERVED_DIRECTORY_PLUGINS = U8("__Plugins");
// A site's compliance documents folder.
inline const UStringRef<UTF8> cRESERVED_DIRECTORY_COMPLIANCE_DOCS = U8("__Compliance");
// A site's local-data folder.
inline const UStringRef<UTF8> cRESERVED_DIRECTORY_LOCAL = U8("__Local");
// A site's notation folder.
inline const UStringRef<UTF8> cRESERVED_DIRECTORY_NOTATIONS = U8("Tmp");
// A site's gathering folder.
inline const UStringRef<UTF8> cRESERVED_DIRECTORY_GATHERING = U8("Get");
// A site's file list.
inline const UStringRef<UTF8> cRESERVED_SITE_FILELIST = U8("FileList");
// A site's new file list.
inline const UStringRef<UTF8> cRESERVED_SITE_FILELIST_NEW = U8("FileLNew");
// A site's masthead.
inline const UStringRef<UTF8> cRESERVED_SITE_MASTHEAD = U8("Masthead");
// A site's alternate masthead name (first letter in lower case).
inline const UStringRef<UTF8> cRESERVED_SITE_ALTERNATE_MASTHEAD = U8("masthead");
// A site's store of deleted files.
inline const UStringRef<UTF8> cRESERVED_SITE_DELETED_STORE = U8("Deleted");
// A site's data file.
inline const UStringRef<UTF8> cRESERVED_SITE_SITEDATA = U8("SiteData");
// A site's temporary data file.
inline const UStringRef<UTF8> cRESERVED_SITE_SITEDATATEMP = U8("SiteTemp");
// The site database.
inline const UStringRef<UTF8> cRESERVED_SITE_SITEDATA_DB = U8("SiteData.db");
// A site's variables file (the site profile).
inline const UStringRef<UTF8> cRESERVED_SITE_PROFILE = U8("SiteVars");
// The list of revoked computers, read when the revocation store is updated.
inline const UStringRef<UTF8> cRESERVED_FILENAME_COMPUTERS_REVOCATIONSLIST = U8("ComputersRevoked.crl");
// The prefix of every reserved name; also the prefix of temporary names.
inline const UStringRef<UTF8> cRESERVED_MARKER = U8("__");
// The prefix that exempts a name from being reserved.
inline const UStringRef<UTF8> cRESERVED_EXCEPTION_PREFIX = U8("__ok");
// Content-file extension; also temporary HTML files of a site.
inline const UStringRef<UTF8> cRESERVED_EXTENSION = U8(".htm");
// Content-file extension.
inline const UStringRef<UTF8> cRESERVED_EXTENSION_LONG = U8(".html");
// Content-file extension; also the relay-chain files.
inline const UStringRef<UTF8> cRESERVED_FILE_EXTENSION_TEXT = U8(".txt");
inline const UStringRef<UTF8> cRESERVED_DELETE_PREFIX = U8("__del");
// Content-file extension of content messages.
inline const UStringRef<UTF8> cRESERVED_FILE_EXTENSION_ADVICE_FILE = U8(".zqv");
// Content-file extension of content groups.
inline const UStringRef<UTF8> cRESERVED_FILE_EXTENSION_ADVICE_POOL = U8(".zqg");
// Content-file extension of action content.
inline const UStringRef<UTF8> cRESERVED_FILE_EXTENSION_SITE_DEFINITION = U8(".zqm");
inline const UStringRef<UTF8> cRESERVED_FILE_EXTENSION_OVK_FILE = U8(".ovk");
// Content-file extension; the log file of a day.
inline const UStringRef<UTF8> cRESERVED_FILE_EXTENSION_SITE_LOG_FILE = U8(".log");
// Content-file extension; the backup log file of a day.
inline const UStringRef<UTF8> cRESERVED_FILE_EXTENSION_SITE_BACKUP_LOG_FILE = U8(".bkg");
// The temporary notation file.
inline const UStringRef<UTF8> cRESERVED_FILE_EXTENSION_NOTATION_TEMP = U8(".tmp");
// Content-file extension; the notation file.
inline const UStringRef<UTF8> cRESERVED_FILE_EXTENSION_NOTATION = U8(".dat");
// Content-file extension of shared libraries.
inline const UStringRef<UTF8> cRESERVED_FILE_EXTENSION_DLL = U8(".so");
// Content-file extension entry.
inline const UStringRef<UTF8> cRESERVED_FILE_EXTENSION_SITE_DATA;
// Content-file extension entry.
inline const UStringRef<UTF8> cRESERVED_FILE_EXTENSION_PREFERENCES;
// Content-file extension entry.
inline const UStringRef<UTF8> cRESERVED_FILE_EXTENSION_PROFILE;
// The brand name that the client-brand inspector reports.
inline const UStringRef<UTF8> cRESERVED_COMPANY_NAME = U8("Tarnel");
// clang-format on
