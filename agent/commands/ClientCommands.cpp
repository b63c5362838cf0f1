// Recognition of the one-shot commands and the commands that only control the running agent.
// Names are compared exactly and case-sensitively, in the order of the table.
#include "agent/commands/ClientCommands.h"

#include "agent/commands/ClientRegistration.h"
#include "agent/control/instance/ClientPlatform.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/crypto/CryptoSetUp.h"
#include "agent/main/commands/CommandLine.h"
#include "agent/main/commands/MastheadDerivedKeysEncryptor.h"
#include "agent/main/driver/DriverServices.h"
#include "agent/main/service/ClientService.h"
#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/PlatformOptions.h"
#include "agent/settings/arrays/SettingArray.h"
#include "agent/settings/configfiles/RegistrySimulator.h"
#include "agent/settings/configfiles/SettingsText.h"
#include "agent/settings/options/OptionCache.h"
#include "agent/settings/options/SettingValueReaders.h"
#include "foundation/core/time/Instant.h"
#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/io/filestreams/CloseOnExecStreams.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace {

struct ClientCommandEntry {
    const char* name;
    ClientCommand run;
    const char* operands; // as the usage shows them
    const char* note;     // a line the usage shows below the command, or empty
};

const ClientCommandEntry cClientCommands[] = {
    {"-update-certificate", &UpdateCertificateCommand, "[password] relay", ""},
    {"-register", &RegisterCommand, "[password] relay", ""},
    {"-restart", &RestartCommand, "", ""},
    {"-setSettings", &SetSettingsCommand, "settings.json", ""},
    {"-encrypt", &EncryptCommand, "[text [file]]",
     "the \"+ZEL+\" text that every agent of the deployment decrypts with keys from its public "
     "masthead:\n         it only keeps a password from casual sight"},
};

const ClientCommandEntry* FindCommand(const char* argument) {
    for (const ClientCommandEntry& command : cClientCommands)
        if (std::strcmp(argument, command.name) == 0) return &command;
    return nullptr;
}

void RunReportingErrors(const ClientCommandEntry& command, int operandCount, char** operands,
                        int& exitCode) {
    try {
        command.run(operandCount, operands, exitCode);
    } catch (const std::exception& error) {
        std::printf("Error: %s\n", error.what());
        exitCode = -1;
    } catch (...) {
        std::printf("Error: (unrepresentable error)\n");
        exitCode = -1;
    }
    std::fflush(stdout);
}

std::string Text(const UStringRef<UTF8>& text) {
    return UTF8ToStd(text);
}

// Overwrites an argument in the process's argument area, so that the process list no longer
// shows it.
void EraseArgument(char* argument) {
    for (volatile char* byte = argument; *byte != '\0'; ++byte)
        *byte = '\0';
}

void EraseText(std::string& text) {
    for (volatile char& byte : text)
        byte = '\0';
    text.clear();
}

// The shape of "-register" and "-update-certificate".
void RunKeyExchangeCommand(int operandCount, char** operands, int& exitCode, bool refresh) {
    std::setlocale(LC_ALL, "");
    exitCode = -1;
    if (operandCount == 0) {
        std::printf(refresh ? "Aborting certificate update because password was not supplied.\n"
                            : "Aborting key exchange because password was not supplied.\n");
        return;
    }
    std::string password;
    std::string relay;
    if (operandCount == 1) {
        relay = Text(LocalTextToUTF8(operands[0]).Ref());
        password = Text(GetPassword(U8("Enter the password")).Ref());
    } else {
        // The password leaves the argument area at once.
        const std::string given = operands[0];
        EraseArgument(operands[0]);
        password = Text(LocalTextToUTF8(given).Ref());
        relay = Text(LocalTextToUTF8(operands[1]).Ref());
    }
    if (refresh)
        RefreshClientCertificate(password, relay, exitCode);
    else
        ClientRegister(password, relay, exitCode);
    EraseText(password);
}

bool HasNul(const UStringRef<UTF8>& text) {
    for (const auto unit : text)
        if (unit == 0) return true;
    return false;
}

bool WithoutNulBytes(const ClientSettingDataEntries& entries) {
    for (const auto* list : {&entries.clientSettings, &entries.globalSettings}) {
        for (const ClientSettingDataEntry& entry : *list) {
            const std::optional<UStringRef<UTF8>> value = entry.Value();
            if (HasNul(entry.key.Ref()) || (value && HasNul(*value))) return false;
        }
    }
    return true;
}

// A setting's name as the messages show it: its first 64 characters, then "..." when it is
// longer.
std::string ShownKey(const UStringRef<UTF8>& key) {
    constexpr std::size_t cShownCharacters = 64;
    const std::string text = Text(key);
    std::size_t end = 0;
    for (std::size_t characters = 0; end < text.size() && characters < cShownCharacters;
         ++characters) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
    }
    return end < text.size() ? text.substr(0, end) + "..." : text;
}

// Names and values: a name is not empty, and a value, when one is given, is valid for its
// setting.
bool CheckSettingEntries(const std::vector<ClientSettingDataEntry>& list, const char* kind,
                         int& exitCode) {
    for (const ClientSettingDataEntry& entry : list) {
        const std::optional<UStringRef<UTF8>> value = entry.Value();
        const char* why = nullptr;
        bool known = false;
        if (entry.key.Ref().IsEmpty())
            why = "Invalid setting name.";
        else if (value && !IsValidOptionValue(entry.key.Ref(), *value, known))
            why = "Invalid setting value.";
        if (why == nullptr) continue;
        exitCode = -7;
        std::printf("Failed to update the %s Setting \"%s\". %s\n", kind,
                    ShownKey(entry.key.Ref()).c_str(), why);
        return false;
    }
    return true;
}

bool WriteClientSettings(const std::vector<ClientSettingDataEntry>& list, int& exitCode) {
    for (const ClientSettingDataEntry& entry : list) {
        const std::optional<UStringRef<UTF8>> value = entry.Value();
        const bool written = value ? SetSettingValueString(entry.key.Ref(), *value)
                                   : UnixPlatform::ZELSettingStore().Clear(
                                         U8("Client"), entry.key.Ref(), Instant::Now(), nullptr);
        if (written) continue;
        exitCode = -5;
        std::printf("Failed to update the Client Setting \"%s\".\n",
                    ShownKey(entry.key.Ref()).c_str());
        return false;
    }
    return true;
}

bool WriteGlobalSettings(const std::vector<ClientSettingDataEntry>& list, int& exitCode) {
    for (const ClientSettingDataEntry& entry : list) {
        const std::optional<UStringRef<UTF8>> value = entry.Value();
        if (UnixPlatform::ZELGlobalOptionStore().SetString(entry.key.Ref(),
                                                           value ? *value : U8("")))
            continue;
        exitCode = -6;
        std::printf("Failed to update the Global Setting \"%s\".\n",
                    ShownKey(entry.key.Ref()).c_str());
        return false;
    }
    return true;
}

} // namespace

void UpdateCertificateCommand(int operandCount, char** operands, int& exitCode) {
    RunKeyExchangeCommand(operandCount, operands, exitCode, true);
}

void RegisterCommand(int operandCount, char** operands, int& exitCode) {
    RunKeyExchangeCommand(operandCount, operands, exitCode, false);
}

void SetSettingsCommand(int operandCount, char** operands, int& exitCode) {
    exitCode = -1;
    bool running = true;
    if (!ClientIsRunning(running) || running) {
        std::printf("Aborting because the process is already running. Please stop it and try "
                    "again.\n");
        return;
    }
    std::setlocale(LC_ALL, "");
    if (operandCount == 0) {
        exitCode = -2;
        std::printf("Aborting because JSON file was not supplied.\n");
        return;
    }
    const std::string path = Text(LocalTextToUTF8(operands[0]).Ref());
    ClientSettingDataEntries entries;
    if (!path.empty()) {
        const FileLocation file(StdToUTF8Ref(path));
        UnixPlatform::UnixFileInfo info;
        if (info.Set(file) != 0 || !info.Exists()) {
            exitCode = -4;
            std::printf("Cannot find the specified JSON file \"%s\" \n", path.c_str());
            return;
        }
        // A document larger than any settings file is refused unread.
        if (info.Size() > cMaximumSettingsDocument) {
            exitCode = -3;
            std::printf("Cannot read the specified JSON file \"%s\": it is larger than %llu "
                        "bytes \n",
                        path.c_str(), cMaximumSettingsDocument);
            return;
        }
        try {
            ParseJSONFile(file, entries);
            // A NUL byte cannot stand in a setting's name or value: the document is refused
            // before anything is written.
            if (!WithoutNulBytes(entries)) throw std::invalid_argument("NUL byte");
        } catch (...) {
            exitCode = -3;
            std::printf("Cannot parse the specified JSON file \"%s\" \n", path.c_str());
            return;
        }
    }
    // Every entry is checked before any is written, and all are written in one rewrite of the
    // settings file, or none.
    if (!CheckSettingEntries(entries.clientSettings, "Client", exitCode) ||
        !CheckSettingEntries(entries.globalSettings, "Global", exitCode))
        return;
    RegWriteBatch batch;
    if (!WriteClientSettings(entries.clientSettings, exitCode) ||
        !WriteGlobalSettings(entries.globalSettings, exitCode))
        return;
    if (!batch.Commit()) {
        exitCode = -5;
        std::printf("Failed to write the settings to the settings file.\n");
        return;
    }
    exitCode = 0;
}

void EncryptCommand(int operandCount, char** operands, int& exitCode) {
    std::setlocale(LC_ALL, "");
    DoNotChangeConfigFile();
    std::string text;
    if (operandCount >= 1) {
        text = Text(LocalTextToUTF8(operands[0]).Ref());
    } else {
        text = Text(GetPassword(U8("Enter the text to encrypt")).Ref());
        if (text.empty()) {
            std::printf("Aborting encryption because the text to encrypt was not supplied.\n");
            return;
        }
    }
    const std::string output = operandCount >= 2 ? operands[1] : "";
    try {
        OptionsManager::The();
        PlatformStoragePathSetup();
        const FileLocation& masthead = UnixPlatform::ActionMasthead();
        if (!RefreshFipsModeFromConfiguration(masthead, CommandLineLogCallback, 2)) return;
        MastheadDerivedKeysEncryptor* encryptor = MastheadDerivedKeysEncryptor::Installed();
        if (encryptor == nullptr) throw NoMastheadDerivedKeysEncryptor();
        const std::string encrypted = encryptor->EncryptUString(masthead, text);
        if (output.empty()) {
            std::printf("%s\n", encrypted.c_str());
        } else {
            CloseOnExecOutputFile file(output);
            file.write(encrypted.data(), static_cast<std::streamsize>(encrypted.size()));
            file.close();
            if (!file) throw std::runtime_error("cannot write " + output);
            std::printf("Encrypted string in file %s\n", output.c_str());
        }
    } catch (const std::exception& error) {
        const char* what = error.what();
        CommandLineLogCallback(("Error during encryption: " +
                                std::string(what && *what ? what : "(unrepresentable error)"))
                                   .c_str());
    } catch (...) {
        CommandLineLogCallback("Error during encryption: (unrepresentable error)");
    }
    EraseText(text);
    (void)exitCode;
}

std::string ClientCommandsUsage() {
    std::string usage;
    for (const ClientCommandEntry& command : cClientCommands) {
        usage += std::string("       ZELClient ") + command.name;
        if (*command.operands) usage += std::string(" ") + command.operands;
        usage += "\n";
        if (*command.note) usage += std::string("         ") + command.note + "\n";
    }
    return usage;
}

bool ProcessClientCommands(int argc, char** argv, int& exitCode) {
    exitCode = 0;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        const ClientCommandEntry* command = FindCommand(argv[i]);
        if (!command) continue;
        RunReportingErrors(*command, argc - i - 1, argv + i + 1, exitCode);
        return true;
    }
    return false;
}

void RestartCommand(int, char**, int& exitCode) {
    exitCode = -1;
    bool running = false;
    if (!ClientIsRunning(running) || !running) return;
    if (!StopClient()) {
        exitCode = -2;
        return;
    }
    StartClient();
    exitCode = -3;
}
