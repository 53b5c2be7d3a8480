#pragma once
// Stand-in for the face-tracking component, which this platform does not have.
//
// It offers what the face-tracking dock uses: construction on the heap, showTaceTrackDlg(bool),
// getMainWidget() and destruction. Its panel only says that face tracking is not available.
// The dock adopts the panel as its content (and so owns it): the manager holds it through a
// QPointer and deletes it only when nobody adopted it. GUI thread only.

#include <QPointer>
#include <QWidget>

class FaceTrackManager
{
public:
    FaceTrackManager();
    ~FaceTrackManager();
    FaceTrackManager(const FaceTrackManager&) = delete;
    FaceTrackManager& operator=(const FaceTrackManager&) = delete;

    /// Prepares the panel; the argument (show it as a separate window) is not used here.
    void showTaceTrackDlg(bool showDialog);
    /// The panel (created by the first call); null after its adopter deleted it.
    QWidget* getMainWidget();

    /// Managers alive right now (tests check that a dock makes and deletes exactly one).
    static int liveCount();

private:
    QPointer<QWidget> m_panel;
};
