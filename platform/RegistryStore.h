#pragma once
// Stand-in for the system registry: a small key/value store in the user's config folder
// ($XDG_CONFIG_HOME when it is an absolute path, else ~/.config), file "Sylvaform/registry.reg",
// with the registry's key paths ("CLSID\{...}\InprocServer32") and value types. The file is
// text, one section per key:
//
//   [HKEY_CLASSES_ROOT\CLSID\{...}]
//   @="the default value"
//   "ThreadingModel"="Apartment"
//   "Count"=dword:0000002a
//   "Path"=expand:"text"
//
// Strings escape \\, \" and control bytes (\n, \r, \t, \xHH). Key paths and value names are
// compared without regard to ASCII case, as the registry does; a key exists while it or a key
// below it holds a section. Every change rereads the file and replaces it (a temporary file
// beside it, renamed over it) under an exclusive lock of its folder, so concurrent writers do
// not lose each other's rows. A file that does not read as this format is never rewritten.
//
// Results are the system's error codes: 0 on success, else one of the kReg... codes below.
#include <cstdint>
#include <string>

namespace platform {

enum class ERegistryRoot
{
    ClassesRoot  // "HKEY_CLASSES_ROOT"
};

// Value types.
constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegExpandSz = 2;
constexpr uint32_t kRegDword = 4;

// Result codes.
constexpr long kRegOk = 0;
constexpr long kRegFileNotFound = 2;   // no such key or value
constexpr long kRegPathNotFound = 3;   // no config folder (neither variable set)
constexpr long kRegAccessDenied = 5;
constexpr long kRegInvalidData = 13;   // the file is not in the store's format, or too large
constexpr long kRegWriteFault = 29;
constexpr long kRegInvalidParameter = 87;  // empty or malformed key path, unknown type
constexpr long kRegDiskFull = 112;

// One value: nType kRegSz or kRegExpandSz with text, or kRegDword with nDword.
struct SRegistryData
{
    uint32_t nType = kRegSz;
    std::string text;
    uint32_t nDword = 0;
};

// The store's file path; empty when neither XDG_CONFIG_HOME nor HOME gives a folder.
std::string RegistryFilePath();

// Sets value name (empty: the key's default value) of the key path below root, making the key
// when it is missing. The key path's parts are separated by '\'; an empty part or a control
// byte is refused.
long RegistrySetValue(ERegistryRoot root, const std::string& key, const std::string& name, const SRegistryData& data);

// Reads a value; kRegFileNotFound when the key or the value is not there.
long RegistryGetValue(ERegistryRoot root, const std::string& key, const std::string& name, SRegistryData& out);

// Removes the key and every key below it; kRegFileNotFound when none of them is there.
long RegistryDeleteTree(ERegistryRoot root, const std::string& key);

// True when the key or a key below it is there.
bool RegistryKeyExists(ERegistryRoot root, const std::string& key);

}  // namespace platform
