// The pictures a document's model was read without, named to the user once the document is open.
#pragma once

class KorvantaDocument;

// One alert on the document's window (without one, on the error stream) that names each picture left
// out and why; nothing when none was.
void ShowDroppedPictures(KorvantaDocument& document);
