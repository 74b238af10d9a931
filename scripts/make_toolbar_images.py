#!/usr/bin/env python3
# Draws the model window's toolbar, tool palette and status indicator images into Resources/: a
# rounded tile with a short mark of one to three letters; on and off states differ in colour.
import os

from pngimage import png

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'Resources')

# A 5 x 7 font of the marks' letters, one string of five bits per row.
FONT = {
    'A': ['01110', '10001', '10001', '11111', '10001', '10001', '10001'],
    'B': ['11110', '10001', '10001', '11110', '10001', '10001', '11110'],
    'C': ['01111', '10000', '10000', '10000', '10000', '10000', '01111'],
    'D': ['11110', '10001', '10001', '10001', '10001', '10001', '11110'],
    'E': ['11111', '10000', '10000', '11110', '10000', '10000', '11111'],
    'F': ['11111', '10000', '10000', '11110', '10000', '10000', '10000'],
    'G': ['01111', '10000', '10000', '10011', '10001', '10001', '01111'],
    'H': ['10001', '10001', '10001', '11111', '10001', '10001', '10001'],
    'I': ['01110', '00100', '00100', '00100', '00100', '00100', '01110'],
    'J': ['00111', '00010', '00010', '00010', '00010', '10010', '01100'],
    'L': ['10000', '10000', '10000', '10000', '10000', '10000', '11111'],
    'M': ['10001', '11011', '10101', '10101', '10001', '10001', '10001'],
    'N': ['10001', '11001', '10101', '10011', '10001', '10001', '10001'],
    'O': ['01110', '10001', '10001', '10001', '10001', '10001', '01110'],
    'P': ['11110', '10001', '10001', '11110', '10000', '10000', '10000'],
    'R': ['11110', '10001', '10001', '11110', '10100', '10010', '10001'],
    'S': ['01111', '10000', '10000', '01110', '00001', '00001', '11110'],
    'T': ['11111', '00100', '00100', '00100', '00100', '00100', '00100'],
    'U': ['10001', '10001', '10001', '10001', '10001', '10001', '01110'],
    'V': ['10001', '10001', '10001', '10001', '10001', '01010', '00100'],
    'W': ['10001', '10001', '10001', '10101', '10101', '11011', '10001'],
    'X': ['10001', '10001', '01010', '00100', '01010', '10001', '10001'],
    'Y': ['10001', '10001', '01010', '00100', '00100', '00100', '00100'],
    'Z': ['11111', '00001', '00010', '00100', '01000', '10000', '11111'],
    '<': ['00010', '00100', '01000', '10000', '01000', '00100', '00010'],
    '>': ['01000', '00100', '00010', '00001', '00010', '00100', '01000'],
    '+': ['00000', '00100', '00100', '11111', '00100', '00100', '00000'],
    '-': ['00000', '00000', '00000', '11111', '00000', '00000', '00000'],
    '?': ['01110', '10001', '00001', '00110', '00100', '00000', '00100'],
}

BLUE = (70, 110, 190)
GREEN = (60, 150, 80)
GREY = (150, 150, 150)
ORANGE = (210, 130, 40)
PURPLE = (130, 80, 170)


def tile(size, mark, color):
    """A tile of the colour with a white mark centred on it, the corners rounded."""
    px = [(0, 0, 0, 0)] * (size * size)
    radius = size / 5.0
    for y in range(size):
        for x in range(size):
            cx = min(x, size - 1 - x)
            cy = min(y, size - 1 - y)
            if cx < radius and cy < radius and (radius - cx) ** 2 + (radius - cy) ** 2 > radius * radius:
                continue
            edge = cx == 0 or cy == 0 or (cx < radius and cy < radius and
                                          (radius - cx) ** 2 + (radius - cy) ** 2 > (radius - 1) ** 2)
            shade = 0.7 if edge else 1.0
            px[y * size + x] = tuple(int(c * shade) for c in color) + (255,)
    scale = max(1, (size - 4) // (6 * len(mark)))
    width = (6 * len(mark) - 1) * scale
    left = (size - width) // 2
    top = (size - 7 * scale) // 2
    for i, letter in enumerate(mark):
        for row, bits in enumerate(FONT[letter]):
            for column, bit in enumerate(bits):
                if bit != '1':
                    continue
                for dy in range(scale):
                    for dx in range(scale):
                        x = left + (6 * i + column) * scale + dx
                        y = top + row * scale + dy
                        if 0 <= x < size and 0 <= y < size:
                            px[y * size + x] = (255, 255, 255, 255)
    return px


IMAGES = [
    # Toolbar items, 32 points.
    ('tbShadowsOn', 32, 'SH', ORANGE), ('ToolShowBoundsLarge', 32, 'SD', BLUE),
    ('ToolShowCutsLarge', 32, 'SC', BLUE), ('tbGlobalTransparency', 32, 'XR', BLUE),
    ('tbPerspectiveOn', 32, 'P', BLUE), ('tbProfiles', 32, 'PR', BLUE), ('tbExtensions', 32, 'EX', BLUE),
    ('tbJitter', 32, 'J', BLUE), ('tbWireframe', 32, 'W', PURPLE), ('tbHLR', 32, 'HL', PURPLE),
    ('tbShaded', 32, 'SH', PURPLE), ('tbTextured', 32, 'TX', PURPLE), ('tbColorByLayer', 32, 'CL', BLUE),
    ('tbShowInspector', 32, 'I', BLUE), ('TerrainToggle.On', 32, 'T', GREEN), ('ToggleTerrainOff', 32, 'T', GREY),
    ('tbToggleShadows.On', 32, 'SH', ORANGE), ('tbToggleShadowsOff', 32, 'SH', GREY),
    ('tbToggleTransparency.On', 32, 'XR', GREEN), ('tbToggleTransparencyOff', 32, 'XR', GREY),
    ('tbToggleSectionDisplay.On', 32, 'SD', GREEN), ('tbToggleSectionDisplay.Off', 32, 'SD', GREY),
    ('tbToggleSectionCuts.On', 32, 'SC', GREEN), ('tbToggleSectionCuts.Off', 32, 'SC', GREY),
    # The camera tools, in the toolbar and the tool palette.
    ('ToolOrbitLarge', 32, 'O', BLUE), ('ToolPanLarge', 32, 'H', BLUE), ('ToolZoomLarge', 32, 'Z', BLUE),
    ('ToolZoomExtentsLarge', 32, 'ZE', BLUE), ('ToolZoomWindowLarge', 32, 'ZW', BLUE),
    ('ToolViewUndoLarge', 32, '<', BLUE), ('24x24_ZoomRedo', 32, '>', BLUE), ('ToolWalkLarge', 32, 'W', GREEN),
    ('ToolTurnLarge', 32, 'L', GREEN), ('ToolPositionCameraLarge', 32, 'PC', GREEN),
    # Segments of the standard-views and rendering-options controls.
    ('tbViewsIsoSmall', 20, 'I', BLUE), ('tbViewsTopSmall', 20, 'T', BLUE), ('tbViewsFrontSmall', 20, 'F', BLUE),
    ('tbViewsLeftSmall', 20, 'L', BLUE), ('tbViewsRightSmall', 20, 'R', BLUE), ('tbViewsBackSmall', 20, 'B', BLUE),
    ('tbXRay_Small', 20, 'X', BLUE), ('tbShadows_Small', 20, 'S', ORANGE), ('tbProfiles_Small', 20, 'P', BLUE),
    ('tbJitter_Small', 20, 'J', BLUE),
    # The face-style segments of the display-style control, and the slideshow item's button.
    ('DisplayWireframe', 20, 'W', PURPLE), ('DisplayHidden', 20, 'HL', PURPLE), ('DisplayShaded', 20, 'S', PURPLE),
    ('DisplayTexture', 20, 'TX', PURPLE), ('16x16_render_monochrome', 16, 'M', PURPLE),
    ('tbSlideshow', 32, '>', GREEN),
    # The toolbar's own items: print, colours and customise.
    ('NSToolbarPrint', 32, 'PR', BLUE), ('NSToolbarShowColors', 32, 'CO', ORANGE), ('NSToolbarCustomize', 32, '+', GREY),
    # Items a stored toolbar configuration may name: the other editions' features and the editing tools.
    ('tbWndMakeCompLarge', 32, 'MC', GREY), ('ToolImportOVLarge', 32, 'GV', GREY),
    ('ToolExportOVLarge', 32, 'PM', GREY), ('get-from-plexbin-24', 32, 'GM', GREY),
    ('post-to-plexbin-24', 32, 'SM', GREY), ('24x24_postcomponent', 32, 'UC', GREY),
    ('ToolSelectLarge', 32, 'S', ORANGE), ('ToolPencilLarge', 32, 'L', ORANGE), ('ToolEraserLarge', 32, 'E', ORANGE),
    ('ToolMeasureLarge', 32, 'TM', ORANGE), ('ToolDimensionLarge', 32, 'D', ORANGE),
    ('ToolProtractorLarge', 32, 'P', ORANGE), ('ToolTextLarge', 32, 'T', ORANGE), ('24x24_3dText', 32, 'TT', ORANGE),
    ('ToolAxesLarge', 32, 'AX', ORANGE), ('ToolSectionLarge', 32, 'SP', ORANGE), ('ToolPaintLarge', 32, 'PB', ORANGE),
    ('ToolRectangleLarge', 32, 'R', ORANGE), ('ToolCircleLarge', 32, 'C', ORANGE), ('ToolArcLarge', 32, 'A', ORANGE),
    ('ToolPolygonLarge', 32, 'PG', ORANGE), ('ToolFreehandLarge', 32, 'F', ORANGE),
    ('ToolPushPullLarge', 32, 'PP', ORANGE), ('ToolMoveLarge', 32, 'M', ORANGE), ('ToolRotateLarge', 32, 'RO', ORANGE),
    ('ToolOffsetLarge', 32, 'OF', ORANGE), ('ToolScaleLarge', 32, 'SC', ORANGE),
    ('ToolFollowMeLarge', 32, 'FM', ORANGE),
    # The Screen Images inspector's add, delete and edit segments.
    ('ScreenImageAdd', 16, '+', GREY), ('ScreenImageDelete', 16, '-', GREY), ('ScreenImageEdit', 16, 'E', GREY),
    # The status indicators of location, credits and sign-in.
    ('geo_inactive', 16, 'G', GREY), ('geo_active', 16, 'G', GREEN), ('geo_earth', 16, 'G', BLUE),
    ('persistent_active', 16, 'C', GREEN), ('persistent_inactive', 16, 'C', GREY),
    ('login_active', 16, 'U', GREEN), ('login_inactive', 16, 'U', GREY),
]

for name, size, mark, color in IMAGES:
    png(os.path.join(root, name + '.png'), size, size, tile(size, mark, color))
