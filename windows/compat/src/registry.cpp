/*
 * Implements the Win32 registry calls over hives kept in per-root files, which compat::reg loads
 * and rewrites. Every call first resolves its handle: the three predefined roots map straight to a
 * view with full access, and any other handle must be a live CompatRegKey in the handle table. The
 * view and path are then mapped to places, which are root files and paths inside them. HKCR has
 * two places, the user's Software\Classes and then the machine's; each other view has one. Reads
 * load each place's hive again on every call and take the first place holding the key or value,
 * while writes change only the first place through modifyHive.
 */
#include "compat/registry.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "compat/text.h"
#include "registry_store.h"

using compat::reg::Hive;
using compat::reg::Key;
using compat::reg::RootId;
using compat::reg::Value;

// An open key: a view (HKCR, HKCU or HKLM) and a path inside it.
struct CompatRegKey {
    // One of the View values; the path is relative to that view and keeps the spelling found in
    // the store when the key was opened or created.
    int view;
    std::u16string path;
    REGSAM sam;
};

namespace {

// Stored as int in CompatRegKey::view and Resolved::view.
enum View { VIEW_HKCR = 0, VIEW_HKCU = 1, VIEW_HKLM = 2 };

// Only these bits make RegOpenKeyExW consult the read-only and deny lists, so KEY_READ (0x20019)
// opens a denied key without complaint.
const REGSAM kWriteAccess = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK;
// Prefix joined to every HKCR path; viewPath strips it again together with the separator after it.
const char16_t kClasses[] = u"Software\\Classes";

// Handles handed out and not closed yet: anything else is an invalid handle.
// Built on first use (see the note in sync.cpp).
std::mutex g_handles_lock;

// Function-local static, so the set is built on first call rather than by a dynamic initialiser.
std::set<CompatRegKey*>& handles()
{
    static std::set<CompatRegKey*> table;
    return table;
}

// One root file and a key path inside it.
struct Place {
    RootId root;
    std::u16string path;
};

// A copy of a handle's fields taken under the lock, so later work never touches a CompatRegKey
// that another thread may close and delete.
struct Resolved {
    int view;
    std::u16string path;
    REGSAM sam;
};

// The pointer is only compared against the predefined roots and the table before any dereference,
// so a closed or foreign handle yields false, which callers turn into ERROR_INVALID_HANDLE.
bool resolve(HKEY key, Resolved* out)
{
    if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) {
        out->view = key == HKEY_CLASSES_ROOT ? VIEW_HKCR : key == HKEY_CURRENT_USER ? VIEW_HKCU : VIEW_HKLM;
        out->path.clear();
        out->sam = KEY_ALL_ACCESS;
        return true;
    }
    std::lock_guard<std::mutex> guard(g_handles_lock);
    if (!handles().count(key))
        return false;
    out->view = key->view;
    out->path = key->path;
    out->sam = key->sam;
    return true;
}

// Where a view's path lives, in the order reads consult them; writes go to the first.
std::vector<Place> places(int view, const std::u16string& path)
{
    // For HKCR and a path "x", the user's "Software\Classes\x" comes first, so the user's entries
    // shadow the machine's and writes land in the user's file.
    switch (view) {
    case VIEW_HKCR:
        return {{compat::reg::ROOT_HKCU, compat::reg::joinPath(kClasses, path)},
                {compat::reg::ROOT_HKLM, compat::reg::joinPath(kClasses, path)}};
    case VIEW_HKCU:
        return {{compat::reg::ROOT_HKCU, path}};
    default:
        return {{compat::reg::ROOT_HKLM, path}};
    }
}

std::u16string wide(LPCWSTR text)
{
    return text ? std::u16string(text) : std::u16string();
}

HKEY newHandle(int view, const std::u16string& path, REGSAM sam)
{
    // Owned by the handle table until RegCloseKey erases and deletes it.
    CompatRegKey* key = new CompatRegKey{view, path, sam};
    std::lock_guard<std::mutex> guard(g_handles_lock);
    handles().insert(key);
    return key;
}

// The key's spelling as stored in the view, given its spelling in one place.
std::u16string viewPath(int view, const std::u16string& stored)
{
    if (view != VIEW_HKCR)
        return stored;
    // For the stored path "Software\Classes\Foo", the prefix length is 16 and substr(17) gives
    // "Foo"; the stored prefix alone, the HKCR root, gives an empty path.
    const size_t prefix = std::char_traits<char16_t>::length(kClasses);
    return stored.size() > prefix ? stored.substr(prefix + 1) : std::u16string();
}

// Hands visit(hive, stored key) each place of the view that holds the key,
// in the order reads consult them, until visit returns true; a hive that
// cannot be read ends the walk with its error.
template <typename Visit>
LONG visitStored(const Resolved& key, Visit visit)
{
    for (const Place& place : places(key.view, key.path)) {
        Hive hive;
        // Each place's file is loaded afresh, so a change made by another process is seen on the
        // next call.
        const LONG rc = compat::reg::loadHive(place.root, hive);
        if (rc != ERROR_SUCCESS)
            return rc;
        Key* stored = hive.find(place.path);
        if (stored && visit(hive, *stored))
            break;
    }
    // Success also when no place holds the key; callers report not-found through flags their visit
    // sets.
    return ERROR_SUCCESS;
}

// Finds the value through the view's places; ERROR_SUCCESS with *found filled.
LONG lookupValue(const Resolved& key, const std::u16string& name, Value* found)
{
    bool hit = false;
    const LONG rc = visitStored(key, [&](Hive&, Key& stored) {
        if (Value* value = stored.findValue(name)) {
            *found = *value;
            hit = true;
        }
        // True after the first match ends the walk, so a user's value hides a machine value of the
        // same name.
        return hit;
    });
    if (rc != ERROR_SUCCESS)
        return rc;
    return hit ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

// The type is written even when the copy fails. For a 6-byte value and *size 4, the result is
// ERROR_MORE_DATA with *size set to 6 and data untouched.
LONG copyOut(const std::string& bytes, DWORD type, DWORD* type_out, BYTE* data, DWORD* size)
{
    if (type_out)
        *type_out = type;
    if (!data) {
        if (size)
            *size = static_cast<DWORD>(bytes.size());
        return ERROR_SUCCESS;
    }
    // A buffer without a size is rejected, because nothing bounds the copy.
    if (!size)
        return ERROR_INVALID_PARAMETER;
    if (*size < bytes.size()) {
        *size = static_cast<DWORD>(bytes.size());
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, bytes.data(), bytes.size());
    *size = static_cast<DWORD>(bytes.size());
    return ERROR_SUCCESS;
}

// The text of REG_SZ bytes up to the first zero unit.
std::u16string textOf(const std::string& bytes)
{
    std::u16string text;
    // Units are read little-endian and a trailing odd byte is dropped: the bytes 'A',0,'B',0,0,0
    // give "AB".
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                    (static_cast<unsigned char>(bytes[i + 1]) << 8));
        if (!unit)
            break;
        text += unit;
    }
    return text;
}

// Changes the values of an open key where writes go (the first place of its
// view), through change(stored key), if the handle may set values there.
template <typename Change>
LONG changeValues(HKEY handle, Change change)
{
    Resolved key;
    if (!resolve(handle, &key))
        return ERROR_INVALID_HANDLE;
    if (!(key.sam & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    // For HKCR this is the user's Classes hive alone, so changing a value of a key that exists
    // only in the machine's hive returns ERROR_FILE_NOT_FOUND.
    const Place place = places(key.view, key.path).front();
    if (compat::reg::isDenied(place.root, place.path))
        return ERROR_ACCESS_DENIED;
    return compat::reg::modifyHive(place.root, [&](Hive& hive) -> LONG {
        Key* stored = hive.find(place.path);
        return stored ? change(*stored) : ERROR_FILE_NOT_FOUND;
    });
}

LONG setValue(HKEY handle, const std::u16string& name, DWORD type, const std::string& bytes)
{
    return changeValues(handle, [&](Key& stored) -> LONG {
        // The lookup ignores case, so an existing value keeps its first spelling and only its type
        // and data change.
        if (Value* value = stored.findValue(name)) {
            value->type = type;
            value->data = bytes;
        } else {
            Value fresh;
            fresh.name = name;
            fresh.type = type;
            fresh.data = bytes;
            stored.values.push_back(fresh);
        }
        return ERROR_SUCCESS;
    });
}

struct KeyFacts {
    std::vector<std::u16string> subkeys;
    std::vector<Value> values;
};

// Adds item unless list holds one of its name in any case: the first place
// that names it wins.
template <typename T, typename NameOf>
void addUnlessNamed(std::vector<T>& list, const T& item, NameOf name_of)
{
    // A linear scan per item, so merging costs grow with the square of the list length.
    for (const T& have : list)
        if (compat::equalNoCase(name_of(have), name_of(item)))
            return;
    list.push_back(item);
}

// Sub-keys and values of a key through its view (the user's over the machine's).
LONG gatherFacts(const Resolved& key, KeyFacts* facts)
{
    bool found = false;
    const LONG rc = visitStored(key, [&](Hive& hive, Key& stored) {
        // The lambda returns false, so every place is visited and the lists merge, the user's
        // entries first and the machine's only where a name differs.
        found = true;
        for (const std::u16string& name : hive.children(stored.path))
            addUnlessNamed(facts->subkeys, name,
                           [](const std::u16string& have) -> const std::u16string& { return have; });
        for (const Value& value : stored.values)
            addUnlessNamed(facts->values, value, [](const Value& have) -> const std::u16string& { return have.name; });
        return false;
    });
    if (rc != ERROR_SUCCESS)
        return rc;
    return found ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

} // namespace

// The write check comes before any lookup, so a denied key fails with ERROR_ACCESS_DENIED even
// when it does not exist.
LONG RegOpenKeyExW(HKEY handle, LPCWSTR subkey, DWORD, REGSAM sam, PHKEY result)
{
    Resolved key;
    if (!resolve(handle, &key))
        return ERROR_INVALID_HANDLE;
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    const std::u16string path = compat::reg::normalisePath(compat::reg::joinPath(key.path, wide(subkey)));
    const std::vector<Place> where = places(key.view, path);
    if ((sam & kWriteAccess) &&
        (compat::reg::isReadOnly(where.front().root) || compat::reg::isDenied(where.front().root, where.front().path)))
        return ERROR_ACCESS_DENIED;
    for (const Place& place : where) {
        Hive hive;
        const LONG rc = compat::reg::loadHive(place.root, hive);
        if (rc != ERROR_SUCCESS)
            return rc;
        if (Key* stored = hive.find(place.path)) {
            *result = newHandle(key.view, viewPath(key.view, stored->path), sam);
            return ERROR_SUCCESS;
        }
    }
    return ERROR_FILE_NOT_FOUND;
}

// The key and any missing parents it implies are created in the first place only, so for HKCR they
// go to the user's Classes even when the machine's hive already holds the key.
LONG RegCreateKeyExW(HKEY handle, LPCWSTR subkey, DWORD, LPWSTR, DWORD, REGSAM sam, void*, PHKEY result,
                     DWORD* disposition)
{
    Resolved key;
    if (!resolve(handle, &key))
        return ERROR_INVALID_HANDLE;
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    const std::u16string path = compat::reg::normalisePath(compat::reg::joinPath(key.path, wide(subkey)));
    const Place place = places(key.view, path).front();
    if (compat::reg::isDenied(place.root, place.path))
        return ERROR_ACCESS_DENIED;
    bool created = false;
    std::u16string spelled;
    const LONG rc = compat::reg::modifyHive(place.root, [&](Hive& hive) -> LONG {
        spelled = hive.create(place.path, &created).path;
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS)
        return rc;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = newHandle(key.view, viewPath(key.view, spelled), sam);
    return ERROR_SUCCESS;
}

// The predefined roots are never deleted. A second close finds nothing to erase and returns
// ERROR_INVALID_HANDLE.
LONG RegCloseKey(HKEY handle)
{
    if (handle == HKEY_CLASSES_ROOT || handle == HKEY_CURRENT_USER || handle == HKEY_LOCAL_MACHINE)
        return ERROR_SUCCESS;
    std::lock_guard<std::mutex> guard(g_handles_lock);
    if (!handles().erase(handle))
        return ERROR_INVALID_HANDLE;
    delete handle;
    return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY handle, LPCWSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size)
{
    Resolved key;
    if (!resolve(handle, &key))
        return ERROR_INVALID_HANDLE;
    Value value;
    const LONG rc = lookupValue(key, wide(name), &value);
    if (rc != ERROR_SUCCESS)
        return rc;
    return copyOut(value.data, value.type, type, data, size);
}

// The name is converted to UTF-16 for the lookup. REG_SZ data is re-encoded: stored UTF-16 "ab"
// plus its zero unit (6 bytes) comes back as "ab" plus a zero byte (3 bytes), and the size
// reported is that of the UTF-8 form.
LONG RegQueryValueExA(HKEY handle, const char* name, DWORD*, DWORD* type, BYTE* data, DWORD* size)
{
    Resolved key;
    if (!resolve(handle, &key))
        return ERROR_INVALID_HANDLE;
    Value value;
    const LONG rc = lookupValue(key, compat::toUtf16(name ? name : ""), &value);
    if (rc != ERROR_SUCCESS)
        return rc;
    std::string bytes = value.data;
    if (value.type == REG_SZ) {
        bytes = compat::toUtf8(textOf(value.data));
        bytes += '\0';
    }
    return copyOut(bytes, value.type, type, data, size);
}

LONG RegSetValueExW(HKEY handle, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    if (!data && size)
        return ERROR_INVALID_PARAMETER;
    // A null data pointer with size 0 stores an empty value.
    return setValue(handle, wide(name), type, std::string(reinterpret_cast<const char*>(data), data ? size : 0));
}

LONG RegDeleteValueW(HKEY handle, LPCWSTR name)
{
    const std::u16string value_name = wide(name);
    return changeValues(handle, [&](Key& stored) -> LONG {
        // Only the first value whose name matches in any case is erased.
        for (size_t i = 0; i < stored.values.size(); ++i) {
            if (compat::equalNoCase(stored.values[i].name, value_name)) {
                stored.values.erase(stored.values.begin() + static_cast<long>(i));
                return ERROR_SUCCESS;
            }
        }
        return ERROR_FILE_NOT_FOUND;
    });
}

LONG RegDeleteKeyW(HKEY handle, LPCWSTR subkey)
{
    Resolved key;
    if (!resolve(handle, &key))
        return ERROR_INVALID_HANDLE;
    const std::u16string path = compat::reg::normalisePath(compat::reg::joinPath(key.path, wide(subkey)));
    const Place place = places(key.view, path).front();
    // An HKCU or HKLM handle with no subkey gives an empty path, so a root itself can never be
    // deleted.
    if (place.path.empty() || compat::reg::isDenied(place.root, place.path))
        return ERROR_ACCESS_DENIED;
    return compat::reg::modifyHive(place.root, [&](Hive& hive) -> LONG {
        Key* stored = hive.find(place.path);
        if (!stored)
            return ERROR_FILE_NOT_FOUND;
        if (!hive.children(stored->path).empty())
            return ERROR_ACCESS_DENIED;
        hive.remove(stored->path);
        return ERROR_SUCCESS;
    });
}

// The counts come from the merged view, so an HKCR key shows the union of the user's and the
// machine's entries. Name lengths are in UTF-16 units, data lengths in bytes, and the class is
// always empty.
LONG RegQueryInfoKeyW(HKEY handle, LPWSTR key_class, DWORD* class_units, DWORD*, DWORD* subkeys,
                      DWORD* max_subkey_len, DWORD* max_class_len, DWORD* values, DWORD* max_value_name_len,
                      DWORD* max_value_len, DWORD* security_descriptor, void*)
{
    Resolved key;
    if (!resolve(handle, &key))
        return ERROR_INVALID_HANDLE;
    KeyFacts facts;
    const LONG rc = gatherFacts(key, &facts);
    if (rc != ERROR_SUCCESS)
        return rc;
    DWORD longest_key = 0, longest_name = 0, longest_data = 0;
    for (const std::u16string& name : facts.subkeys)
        longest_key = std::max<DWORD>(longest_key, static_cast<DWORD>(name.size()));
    for (const Value& value : facts.values) {
        longest_name = std::max<DWORD>(longest_name, static_cast<DWORD>(value.name.size()));
        longest_data = std::max<DWORD>(longest_data, static_cast<DWORD>(value.data.size()));
    }
    // The zero is written only when the caller's buffer has room for at least one unit.
    if (key_class && class_units && *class_units)
        key_class[0] = 0;
    if (class_units)
        *class_units = 0;
    if (subkeys)
        *subkeys = static_cast<DWORD>(facts.subkeys.size());
    if (max_subkey_len)
        *max_subkey_len = longest_key;
    if (max_class_len)
        *max_class_len = 0;
    if (values)
        *values = static_cast<DWORD>(facts.values.size());
    if (max_value_name_len)
        *max_value_name_len = longest_name;
    if (max_value_len)
        *max_value_len = longest_data;
    if (security_descriptor)
        *security_descriptor = 0;
    return ERROR_SUCCESS;
}

// The merged list is gathered again on every call, so an index refers to the user's entries first
// and then the machine's extras, and it shifts if the store changes between calls.
LONG RegEnumKeyExW(HKEY handle, DWORD index, LPWSTR name, DWORD* name_units, DWORD*, LPWSTR key_class,
                   DWORD* class_units, void*)
{
    Resolved key;
    if (!resolve(handle, &key))
        return ERROR_INVALID_HANDLE;
    if (!name || !name_units)
        return ERROR_INVALID_PARAMETER;
    KeyFacts facts;
    const LONG rc = gatherFacts(key, &facts);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (index >= facts.subkeys.size())
        return ERROR_NO_MORE_ITEMS;
    const std::u16string& found = facts.subkeys[index];
    // Room is needed for the terminating zero, so "Foo" needs 4 units; on success *name_units is
    // set to 3, which excludes the zero.
    if (*name_units < found.size() + 1)
        return ERROR_MORE_DATA;
    std::memcpy(name, found.data(), found.size() * sizeof(char16_t));
    name[found.size()] = 0;
    *name_units = static_cast<DWORD>(found.size());
    if (key_class && class_units && *class_units)
        key_class[0] = 0;
    if (class_units)
        *class_units = 0;
    return ERROR_SUCCESS;
}

namespace compat {

std::string registryFile(HKEY root)
{
    // Every root other than HKLM, HKCR included, maps to the user's file.
    return reg::rootFile(root == HKEY_LOCAL_MACHINE ? reg::ROOT_HKLM : reg::ROOT_HKCU);
}

} // namespace compat
