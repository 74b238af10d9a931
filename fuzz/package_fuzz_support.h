// What the package fuzz targets share: a working folder with sound document-properties and
// references parts, one active model without an undo log, and the turning of an input into a package
// file: the bytes as they are; after a leading byte 'X', the document part of an otherwise sound
// package; or, after a leading 'P', every part of a package of the input's own (each part its name, a
// line feed and its bytes, parts apart by kPartSeparator), so that every reader of every part (the
// properties, the references, the thumbnail, the pictures under ref/) is reached past the archive's
// checksums. After the load the current persister must be gone and nothing of the package may land
// beside it.
#pragma once

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <unistd.h>

#include "foundation/profile.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "platform/base/defaults.h"
#include "xml/documentpersister.h"
#include "xml/ziparchive.h"

namespace kvfuzz
{

constexpr size_t kMaxPackageInput = 64 * 1024;
constexpr std::string_view kPartSeparator = "\x1e--part--\x1e";

class PackageFuzzSetup
{
public:
    // generator: the name the document properties give; extension: the package file's.
    PackageFuzzSetup(const char* target, const char* generator, const char* extension)
        : m_folder(std::filesystem::temp_directory_path() /
                   (std::string(target) + "_" + std::to_string(::getpid()))),
          m_package(m_folder / (std::string("input") + extension))
    {
        std::filesystem::create_directories(m_folder / "parts");
        platform::UserDefaults::standard().setFile(m_folder / "defaults.conf");
        WriteProfileBool(u"Undo", u"Logging", FALSE);
        g_bUndoRecording = false;
        CKorvantaModel::SetActiveModel(new CKorvantaModel);
        std::ofstream(m_folder / "parts" / "documentProperties.xml")
            << "<documentProperties xmlns=\"http://www.korvanta.com/schemas/1.0/documentproperties\" "
               "xmlns:dp=\"http://www.korvanta.com/schemas/1.0/documentproperties\"><dp:title>T</"
               "dp:title><dp:description/>"
               "<dp:creator/><dp:keywords/><dp:lastModifiedBy/><dp:revision>1</dp:revision>"
               "<dp:created>2020-01-02T03:04:05Z</dp:created><dp:modified>2020-01-02T03:04:05Z</dp:modified>"
               "<dp:thumbnail>doc_thumbnail.png</dp:thumbnail><dp:generator dp:name=\""
            << generator << "\" dp:version=\"1\"/></documentProperties>";
        std::ofstream(m_folder / "parts" / "references.xml")
            << "<references xmlns=\"http://www.korvanta.com/schemas/1.0/references\"/>";
    }

    // Makes the package of one input and lets load read it; aborts on what must never happen.
    int Run(const uint8_t* data, size_t size, const std::function<void(const std::filesystem::path&)>& load)
    {
        if (size > kMaxPackageInput)
            return 0;
        std::error_code ignored;
        std::filesystem::remove(m_package, ignored);
        if (size > 0 && data[0] == 'X')
        {
            Write(m_folder / "parts" / "document.xml", data + 1, size - 1);
            tavrel::utils::CZip zip(ustring(m_package.c_str()), ustring((m_folder / "parts").c_str()), false);
            zip.AddPath(ustring((m_folder / "parts").c_str()), true);
            zip.Close();
        }
        else if (size > 0 && data[0] == 'P')
        {
            WriteOwnParts(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
        }
        else
        {
            Write(m_package, data, size);
        }
        load(m_package);
        if (tavrel::DocumentPersister::GetCurrent() != nullptr)
            std::abort();
        for (const auto& entry : std::filesystem::directory_iterator(m_folder))
        {
            const std::filesystem::path name = entry.path().filename();
            if (name != "parts" && name != "own_parts" && name != m_package.filename() &&
                name != "defaults.conf")
                std::abort();
        }
        return 0;
    }

private:
    // A part's name: one file name, or one under ref/; anything else (a way out of the folder, a
    // folder of its own) is left out.
    static bool IsPartName(std::string_view name)
    {
        if (name.substr(0, 4) == "ref/")
            name.remove_prefix(4);
        if (name.empty() || name == "." || name == "..")
            return false;
        for (char c : name)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-'))
                return false;
        return true;
    }

    void WriteOwnParts(std::string_view input)
    {
        const std::filesystem::path parts = m_folder / "own_parts";
        std::filesystem::remove_all(parts);
        std::filesystem::create_directories(parts / "ref");
        while (true)
        {
            const size_t end = input.find(kPartSeparator);
            const std::string_view part = input.substr(0, end);
            const size_t newline = part.find('\n');
            if (newline != std::string_view::npos && IsPartName(part.substr(0, newline)))
            {
                const std::string_view bytes = part.substr(newline + 1);
                Write(parts / std::string(part.substr(0, newline)),
                      reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            }
            if (end == std::string_view::npos)
                break;
            input.remove_prefix(end + kPartSeparator.size());
        }
        tavrel::utils::CZip zip(ustring(m_package.c_str()), ustring(parts.c_str()), false);
        zip.AddPath(ustring(parts.c_str()), true);
        zip.Close();
    }

    static void Write(const std::filesystem::path& path, const uint8_t* data, size_t size)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    std::filesystem::path m_folder;
    std::filesystem::path m_package;
};

} // namespace kvfuzz
