// The registry stand-in: a key store in files. Each root is a folder under
// <generic config>/mvquelo/registry/ ("HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER");
// a key is a folder below it, named after the key (key names are found
// whatever their case, as Windows does); the string values of a key live in
// the file ".values" of its folder, UTF-8, one value a line:
//     name=value
// with "\" written "\\", "=" written "\=", line feed "\n" and CR "\r" in both
// the name and the value. A key name is stored with "%" as "%25", "/" as
// "%2F" and a leading "." as "%2E", so no key folder can be taken for the
// values file.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

enum class TRegRoot { LocalMachine, CurrentUser };

// The folder holding the root folders, ending with "/".
QString RegistryBaseFolder();
// Tests: another folder instead of the one under the config location;
// empty restores it.
void SetRegistryBaseFolder(const QString& folder);

// Works like the class library's registry object: a key text beginning with
// "\" starts at the root, any other is relative to the open key; "\"
// separates key names and empty names are skipped.
class TRegistry
{
public:
    explicit TRegistry(TRegRoot root = TRegRoot::CurrentUser);

    TRegRoot RootKey() const { return m_root; }
    void SetRootKey(TRegRoot root);

    // Opens the key, creating it and its parents with canCreate; false when it
    // does not exist (or cannot be made).
    bool OpenKey(const QString& key, bool canCreate);
    void CloseKey();
    bool KeyExists(const QString& key) const;
    // The open key from the root ("\A\B"); empty when none is open.
    QString CurrentPath() const { return m_currentPath; }

    // The values of the open key; a missing value reads as empty text.
    bool ValueExists(const QString& name) const;
    QString ReadString(const QString& name) const;
    bool WriteString(const QString& name, const QString& value);
    bool DeleteValue(const QString& name);
    QStringList GetValueNames() const;

    // Deletes the key with all its subkeys; false when it does not exist or
    // cannot be deleted. Deleting the open key closes it.
    bool DeleteKey(const QString& key);
    bool HasSubKeys() const;
    QStringList GetKeyNames() const;

private:
    QStringList KeyNames(const QString& key) const;
    QString FolderOf(const QStringList& names, bool create) const;
    QString RootFolder() const;

    TRegRoot m_root;
    QStringList m_currentNames;
    QString m_currentPath;
    QString m_currentFolder; // empty when no key is open
};

} // namespace platform
