// Material libraries as colour lists. A library is a folder of material files (".kvm") directly
// inside a "Materials" folder of the support folders (the user's, the machine's, the site's); the list
// is named after the folder and holds one material colour per file, keyed by material name. A
// colour-list file "<name>.kvm" beside the folders is turned into such a folder once, at start-up.
// A list reads its folder when its colours are first asked for, and writes itself back as material
// files.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/colors/colorlist.h"

class KorvantaColorList : public platform::ColorList
{
public:
    // A list of that name without a folder: its first write makes one in the user's "Materials".
    explicit KorvantaColorList(std::string name);
    // The library in the folder, named after it; nothing is read yet.
    static std::shared_ptr<KorvantaColorList> listForKvmDir(const std::string& folder);

    // The colour-list file "<name>.kvm" in the first "Materials" folder that holds it (the user's,
    // the machine's, the site's, then the application's resources); empty when there is none.
    static std::string pathForMaterialLibrary(const std::string& name);
    // Whether a new list of that name would meet a library already there: its colour-list file or a
    // library folder of that name in any "Materials" folder (names compare ignoring case).
    static bool materialLibraryExists(const std::string& name);
    // The library folders of the three "Materials" folders, after converting their colour-list files.
    static std::vector<std::string> allMaterialLibraries();
    // Attaches a list for every library to the shared colour panel (when there is one) and notes it.
    static void loadMaterialLibraries();
    static bool materialLibrariesLoaded();

    const std::string& kvmDirname() const { return m_kvmDirname; }
    bool kvmDirLoaded() const { return m_bKvmDirLoaded; }
    // Reads the folder's material files into the list, once; false for a list without a folder.
    bool loadKvmDir();

    // The folder is read before the content is looked at or changed.
    std::vector<std::string> allKeys() override;
    platform::ColorRef colorWithKey(const std::string& key) override;
    void setColor(const platform::ColorRef& color, const std::string& key) override;
    void insertColor(const platform::ColorRef& color, const std::string& key, size_t index) override;
    void removeColorWithKey(const std::string& key) override;

    // Writes every colour but the default one as a material file into the folder (empty: the list's
    // own, made in the user's "Materials" for a list without one). Files of colours no longer listed
    // stay. False when the folder cannot be had or a file could not be written.
    bool writeToFile(const std::string& folder) override;
    // A list without folder can be changed; one with a folder when the folder carries a write bit the
    // process may use.
    bool isEditable() const override;
    bool canRemoveList() override { return !m_kvmDirname.empty(); }
    // Removes the stored library: the colour-list file of the list's name beside the folder, the
    // folder's material files and the folder once it is empty. When nothing could be removed the alert
    // "Cannot remove %@" tells so. The list leaves the colour panel in every case.
    void removeFile();

private:
    std::string m_kvmDirname;
    bool m_bKvmDirLoaded = false;
    std::set<std::string> m_toldUnreadable; // files said once to be left unwritten, as unreadable
};
