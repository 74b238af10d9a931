/*
 * Holds one static list of command rows and expands it into three maps: selector to id, id to
 * selector, and id to toolbar record. The expansion runs once, and the public functions then look
 * things up in the finished maps and hand out copies. The maps are not exact mirrors of each
 * other: several ids may share a selector, an id may have a record without a selector or the
 * reverse, and an alias id carries the record of another command. SetBuiltinCommandID is the one
 * function here that changes a map after the fill.
 */
#include "view/commands/builtincommandtable.h"

#include <map>

namespace
{

// Decides what Fill puts into the record map for a row. The kind has no say in the two selector
// maps; there the row's selector and the list of late ids count.
enum RowKind
{
    // A full record, with the image names and both resource numbers taken from the row.
    kRecord,
    // A record with only its id.
    kIdOnly,
    // A selector without a record.
    kNoRecord,
    // A copy of another id's record (named by the first resource column).
    kAlias,
};

// One line of the source list, kept as plain pointers and numbers so that the array needs no code
// to set it up; RecordOf makes the CStrings.
struct Row
{
    UINT id;
    // Null for a command that has a record but no selector, such as 10513; Fill then leaves the id
    // out of both selector maps.
    const char* selector;
    RowKind kind;
    const char* imageType;
    const char* smallImage;
    const char* largeImage;
    // In a kAlias row this is the id of the row whose record is copied, not a resource number.
    UINT resource1;
    UINT resource2;
};

// The selectors of these ids reach the selector map only after the inverse is built: in the id map
// the render actions stand under their alias ids.
const UINT kLateSelectorIds[] = {10510, 10511, 10593, 10512, 10539};

// A selector may stand in two rows, as "renderWireframe:" does for 10510 and 10597. Such a pair
// needs one of its ids in kLateSelectorIds, or the inverse map would lose one of them.
const Row kRows[] = {
    {139, "getCurrentView:", kRecord, "PNG", "OV-Terrain-Snapshot-Lg", "OV-Terrain-Snapshot-Lg", 767, 767},
    {145, "placeModel:", kRecord, "PNG", "ExportOV", "ExportOV", 788, 788},
    {10501, "viewTop:", kRecord, "VPNG", "tbViewsTopSmall", "tbViewsTopLarge", 456, 455},
    {10502, "viewFront:", kRecord, "VPNG", "tbViewsFrontSmall", "tbViewsFrontLarge", 448, 447},
    {10503, "viewRight:", kRecord, "VPNG", "tbViewsRightSmall", "tbViewsRightLarge", 454, 452},
    {10504, "viewLeft:", kRecord, "VPNG", "tbViewsLeftSmall", "tbViewsLeftLarge", 453, 451},
    {10505, "viewBack:", kRecord, "VPNG", "tbViewsBackSmall", "tbViewsBackLarge", 446, 445},
    {10506, "viewBottom:", kIdOnly, "", "", "", 0, 0},
    {10507, "viewIso:", kRecord, "VPNG", "tbViewsIsoSmall", "tbViewsIsoLarge", 450, 449},
    {10508, "selectOrbitTool:", kRecord, "VPNG", "ToolOrbitSmall", "ToolOrbitLarge", 400, 399},
    {10509, "selectZoomTool:", kRecord, "VPNG", "ToolZoomSmall", "ToolZoomLarge", 393, 394},
    {10510, "renderWireframe:", kRecord, "VPNG", "tbRenderWireframeSmall", "tbRenderWireframeLarge", 424,
     425},
    {10511, "renderHiddenLine:", kRecord, "VPNG", "tbRenderHiddenlineSmall", "tbRenderHiddenlineLarge", 427,
     426},
    {10512, "renderShaded:", kRecord, "VPNG", "tbRenderShadedSmall", "tbRenderShadedLarge", 428, 429},
    {10513, nullptr, kRecord, "VPNG", "tbRenderTransparentSmall", "tbRenderTransparentLarge", 432, 433},
    {10519, "viewPerspective:", kIdOnly, "", "", "", 0, 0},
    {10520, "selectWalkTool:", kRecord, "VPNG", "ToolWalkSmall", "ToolWalkLarge", 397, 398},
    {10522, "viewShowAxes:", kIdOnly, "", "", "", 0, 0},
    {10523, "selectDollyTool:", kRecord, "VPNG", "ToolPanSmall", "ToolPanLarge", 402, 401},
    {10525, "selectTurnTool:", kRecord, "VPNG", "ToolTurnSmall", "ToolTurnLarge", 403, 404},
    {10526, "selectZoomWindowTool:", kRecord, "VPNG", "ToolZoomWindowSmall", "ToolZoomWindowLarge", 391, 392},
    {10527, "viewZoomExtents:", kRecord, "VPNG", "ToolZoomExtentsSmall", "ToolZoomExtentsLarge", 396, 395},
    {10529, "viewUndo:", kRecord, "VPNG", "ToolViewUndoSmall", "ToolViewUndoLarge", 389, 390},
    {10535, "pageNext:", kIdOnly, "", "", "", 0, 0},
    {10536, "pagePrevious:", kIdOnly, "", "", "", 0, 0},
    {10539, "renderTextures:", kRecord, "VPNG", "tbRenderTextureSmall", "tbRenderTextureLarge", 430, 388},
    {10593, "renderMonochrome:", kRecord, "VPNG", "DisplayMonochrome", "DisplayMonochrome", 473, 474},
    {10597, "renderWireframe:", kAlias, "", "", "", 10510, 0},
    {10598, "renderHiddenLine:", kAlias, "", "", "", 10511, 0},
    {10599, "renderShaded:", kAlias, "", "", "", 10512, 0},
    {10600, "renderTextures:", kAlias, "", "", "", 10539, 0},
    {10601, "renderMonochrome:", kNoRecord, "", "", "", 0, 0},
    {21019, "selectEraseTool:", kRecord, "PNG", "ToolEraserSmall", "ToolEraserLarge", 618, 619},
    {21020, "selectLineTool:", kRecord, "PNG", "ToolPencilSmall", "ToolPencilLarge", 583, 584},
    {21021, "editDelete:", kRecord, "PNG", "tbWndEditDeleteSmall.png", "tbWndEditDeleteLarge.png", 694, 693},
    {21022, "selectSelectionTool:", kRecord, "PNG", "ToolSelectSmall", "ToolSelectLarge", 620, 621},
    {21024, "selectMeasureTool:", kRecord, "PNG", "ToolMeasureSmall", "ToolMeasureLarge", 599, 601},
    {21031, "selectFreehandTool:", kRecord, "PNG", "ToolFreehandSmall", "ToolFreehandLarge", 585, 586},
    {21041, "selectPushPullTool:", kRecord, "PNG", "ToolPushPullSmall", "ToolPushPullLarge", 206, 611},
    {21048, "selectMoveTool:", kRecord, "PNG", "ToolMoveSmall", "ToolMoveLarge", 612, 613},
    {21052, "editHide:", kNoRecord, "", "", "", 0, 0},
    {21057, "selectProtractorTool:", kRecord, "PNG", "ToolProtractorSmall", "ToolProtractorLarge", 602, 603},
    {21065, "selectArcTool:", kRecord, "PNG", "ToolArcSmall", "ToolArcLarge", 587, 588},
    {21067, "pageAdd:", kIdOnly, "", "", "", 0, 0},
    {21068, "pageUpdate:", kIdOnly, "", "", "", 0, 0},
    {21074, "selectPaintTool:", kRecord, "PNG", "ToolPaintSmall", "ToolPaintLarge", 604, 605},
    {21078, "pageDelete:", kIdOnly, "", "", "", 0, 0},
    {21083, nullptr, kRecord, "PNG", "tbWndMakeCompSmall", "tbWndMakeCompLarge", 685, 684},
    {21094, "selectRectangleTool:", kRecord, "PNG", "ToolRectangleSmall", "ToolRectangleLarge", 589, 590},
    {21095, "selectPolygonTool:", kRecord, "PNG", "ToolPolygonSmall", "ToolPolygonLarge", 593, 594},
    {21096, "selectCircleTool:", kRecord, "PNG", "ToolCircleSmall", "ToolCircleLarge", 591, 592},
    {21100, "selectOffsetTool:", kRecord, "PNG", "ToolOffsetSmall", "ToolOffsetLarge", 606, 608},
    {21126, "selectAxisTool:", kRecord, "VPNG", "ToolAxesSmall", "ToolAxesLarge", 457, 458},
    {21129, "selectRotateTool:", kRecord, "PNG", "ToolRotateSmall", "ToolRotateLarge", 614, 615},
    {21152, "editUnhide:", kNoRecord, "", "", "", 0, 0},
    {21154, "viewShowHidden:", kIdOnly, "", "", "", 0, 0},
    {21169, "selectPositionCameraTool:", kRecord, "PNG", "ToolPositionCameraSmall", "ToolPositionCameraLarge",
     726, 727},
    {21236, "selectScaleTool:", kRecord, "PNG", "ToolScaleSmall", "ToolScaleLarge", 616, 617},
    {21337, "selectSectionPlaneTool:", kRecord, "PNG", "ToolSectionSmall", "ToolSectionLarge", 702, 706},
    {21347, nullptr, kRecord, "PNG", "tbSectionsOutlinesSmall", "tbSectionsOutlinesLarge", 705, 704},
    {21348, nullptr, kRecord, "PNG", "tbSectionsCutsSmall", "tbSectionsCutsLarge", 703, 701},
    {21405, "selectTextTool:", kRecord, "PNG", "ToolTextSmall", "ToolTextLarge", 597, 598},
    {21410, "selectDimensionTool:", kRecord, "PNG", "ToolDimensionSmall", "ToolDimensionLarge", 595, 596},
    {21469, "viewZoomToSelection:", kIdOnly, "", "", "", 0, 0},
    {21478, "showScriptPanel:", kIdOnly, "", "", "", 0, 0},
    {21494, "selectFieldOfViewTool:", kIdOnly, "", "", "", 0, 0},
    {21525, "selectExtrudeTool:", kRecord, "PNG", "ToolFollowMeSmall", "ToolFollowMeLarge", 728, 729},
    {21940, "select3dTextTool:", kRecord, "PNG", "16x16_3dText", "24x24_3dText", 856, 855},
    {21980, "viewShowGuides:", kIdOnly, "", "", "", 0, 0},
    {21988, "getModels:", kRecord, "PNG", "get-from-plexbin-16", "get-from-plexbin-24", 817, 818},
    {21989, "shareModel:", kRecord, "PNG", "post-to-plexbin-16", "post-to-plexbin-24", 820, 821},
    {24188, "uploadComponent:", kRecord, "PNG", "16x16_postcomponent", "24x24_postcomponent", 357, 358},
    {57600, "newDocument:", kRecord, "VPNG", "tbWndFileNewSmall.png", "tbWndFileNewLarge.png", 437, 436},
    {57601, "openDocument:", kRecord, "VPNG", "tbWndFileOpenSmall.png", "tbWndFileOpenLarge.png", 439, 438},
    {57603, "saveDocument:", kRecord, "PNG", "tbWndFileSaveSmall.png", "tbWndFileSaveLarge.png", 687, 686},
    {57607, "printDocument:", kRecord, "VPNG", "tbWndFilePrintSmall.png", "tbWndFilePrintLarge.png", 442,
     440},
    {57634, "copy:", kRecord, "PNG", "tbWndEditCopySmall.png", "tbWndEditCopyLarge.png", 691, 690},
    {57635, "cut:", kRecord, "PNG", "tbWndEditCutSmall.png", "tbWndEditCutLarge.png", 689, 688},
    {57637, "paste:", kRecord, "PNG", "tbWndEditPasteSmall.png", "tbWndEditPasteLarge.png", 692, 526},
    {57643, "editUndo:", kRecord, "PNG", "tbWndEditUndoSmall.png", "tbWndEditUndoLarge.png", 698, 698},
    {57644, "editRedo:", kRecord, "PNG", "tbWndEditRedoSmall.png", "tbWndEditRedoLarge.png", 696, 696},
};

// The three maps are filled together by Fill and afterwards read through TheTables.
struct Tables
{
    // One id per selector. The render selectors give their alias ids: "renderShaded:" gives 10599,
    // not 10512.
    std::map<CString, UINT> g_builtinCommandIDs;
    // One selector per id, though the same selector may stand under two ids: 10512 and 10599 both
    // give "renderShaded:".
    std::map<UINT, CString> g_builtinCommandSelectors;
    // Keyed by the id asked for, which for an alias is not the id inside the record.
    std::map<UINT, BuiltinCommandInfo> g_builtinCommandInfos;
};

bool IsLateSelector(UINT id)
{
    for (UINT late : kLateSelectorIds)
    {
        if (late == id)
            return true;
    }
    return false;
}

// Answers a pointer into the static list, good for the whole run, or null when no row has the id.
const Row* FindRow(UINT id)
{
    for (const Row& row : kRows)
    {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

// The record takes the id of the row it is given. For an alias that is the target's row, and this
// is how the copied record comes to name the other command.
BuiltinCommandInfo RecordOf(const Row& row)
{
    BuiltinCommandInfo info;
    info.m_nID = row.id;
    info.m_nResource1 = row.resource1;
    info.m_nResource2 = row.resource2;
    info.m_strImageType = CString(row.imageType);
    info.m_strSmallImage = CString(row.smallImage);
    info.m_strLargeImage = CString(row.largeImage);
    return info;
}

// The order of the steps matters: the selector map must be complete before it is inverted, and the
// late ids must be added after that.
Tables Fill()
{
    Tables tables;
    for (const Row& row : kRows)
    {
        // Leaving out the late ids keeps the result free of row order: "renderWireframe:" gets
        // 10597 wherever row 10510 stands in the list.
        if (row.selector != nullptr && !IsLateSelector(row.id))
            tables.g_builtinCommandIDs[CString(row.selector)] = row.id;
    }
    // Two selectors share the zoom-to-selection id.
    tables.g_builtinCommandIDs[CString("selectionZoomExt:")] = 21469;

    // The inverse, a later (greater) selector replacing an earlier one of the same id.
    for (const auto& [selector, id] : tables.g_builtinCommandIDs)
        tables.g_builtinCommandSelectors[id] = selector;
    // These ids are missing from the inverse because the selector map names their aliases instead.
    // Each id in the list needs a row with a selector, since the result of FindRow is used
    // unchecked. After this loop both 10510 and 10597 answer "renderWireframe:".
    for (UINT id : kLateSelectorIds)
        tables.g_builtinCommandSelectors[id] = CString(FindRow(id)->selector);

    for (const Row& row : kRows)
    {
        // Without an entry, GetBuiltinCommandInfo answers the empty record with id 0, as for
        // 21052. CBuiltinCommand::GetOrCreate relies on that to make no new command for such an
        // id.
        if (row.kind == kNoRecord)
            continue;
        // Row 10597 names 10510, so its entry holds id 10510 with resources 424 and 425. The
        // record is built from the target's row rather than from the map, so an alias may stand
        // before its target.
        if (row.kind == kAlias)
            tables.g_builtinCommandInfos[row.id] = RecordOf(*FindRow(row.resource1));
        else if (row.kind == kIdOnly)
            tables.g_builtinCommandInfos[row.id].m_nID = row.id;
        else
            tables.g_builtinCommandInfos[row.id] = RecordOf(row);
    }
    return tables;
}

// A static local, so a call made during another static's initialization still finds the maps
// filled. The reference is not const because SetBuiltinCommandID writes through it.
Tables& TheTables()
{
    static Tables tables = Fill();
    return tables;
}

// Filled before main, as the table promises.
[[maybe_unused]] const bool s_bFilled = (TheTables(), true);

} // namespace

// Uses find rather than the index operator, which would add an empty row for an unknown id.
CString GetBuiltinCommandSelector(UINT nID)
{
    const Tables& tables = TheTables();
    auto it = tables.g_builtinCommandSelectors.find(nID);
    return it != tables.g_builtinCommandSelectors.end() ? it->second : CString();
}

// The record's id tells the cases apart: equal to nID for a command of its own, another id for an
// alias, 0 for no record.
BuiltinCommandInfo GetBuiltinCommandInfo(UINT nID)
{
    const Tables& tables = TheTables();
    auto it = tables.g_builtinCommandInfos.find(nID);
    return it != tables.g_builtinCommandInfos.end() ? it->second : BuiltinCommandInfo();
}

// No row uses id 0, so 0 can stand for an unknown selector.
UINT GetBuiltinCommandID(const CString& selector)
{
    const Tables& tables = TheTables();
    auto it = tables.g_builtinCommandIDs.find(selector);
    return it != tables.g_builtinCommandIDs.end() ? it->second : 0;
}

// Adds the selector or replaces its id, in this map alone: GetBuiltinCommandSelector and
// GetBuiltinCommandInfo go on answering from the rows as filled.
void SetBuiltinCommandID(const CString& selector, UINT nID)
{
    TheTables().g_builtinCommandIDs[selector] = nID;
}

BuiltinCommandTableSizes GetBuiltinCommandTableSizes()
{
    const Tables& tables = TheTables();
    return {tables.g_builtinCommandIDs.size(), tables.g_builtinCommandSelectors.size(),
            tables.g_builtinCommandInfos.size()};
}
