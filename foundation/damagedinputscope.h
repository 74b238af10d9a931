// CDamagedInputScope: while one lives on a thread, a failed internal check on that thread is noted here
// instead of printed. A reader of outside bytes sets one up: in a damaged file a broken invariant is an
// expected finding, which its caller reports as a damaged file through its own error, not a failure of
// the program. Scopes nest; the innermost one takes the notes.
#pragma once

class CDamagedInputScope
{
public:
    CDamagedInputScope();
    ~CDamagedInputScope();
    CDamagedInputScope(const CDamagedInputScope&) = delete;
    CDamagedInputScope& operator=(const CDamagedInputScope&) = delete;

    // How many checks failed on this thread since the scope began.
    int GetFailedChecks() const { return m_nFailedChecks; }
    bool IsDamaged() const { return m_nFailedChecks != 0; }

    // Called by the failed check: true when a scope on this thread took the note (nothing is printed).
    static bool NoteFailedCheck();

private:
    CDamagedInputScope* m_pOuter;
    int m_nFailedChecks = 0;
};
