// The model layer's registration: the persistent classes the archive makes by name, the classes the
// XML reader makes by element name (the XML layer's first), the prototypes of the option sets every
// model clones, the file versions' schema maps, and the foundation's host. A program that makes models
// calls it once as it starts, before the first model (the application through its own registration,
// the tests before their first test); a model made before it stops the program with a message.
// Registering again registers the same.
#pragma once

void RegisterModelClasses();
// Whether RegisterModelClasses has run.
bool AreModelClassesRegistered();
