// The playlist pop-up's list with a play queue: its rows, and the queue's
// tracks taken out and moved by mouse and keys.
#include "ui/tracklists/TPlaylistListBoxUnit.h"

#include "app/globals/TGlobalObjectsUnit.h"
#include "foundation/THierarchicalSingletonUnit.h"
#include "localization/TQelmLocalizationUnit.h"
#include "playback/TAudioPlayerUnit.h"
#include "playback/TAudioPlaylistUnit.h"
#include "playback/TPlaybackOrderUnit.h"
#include "ui/StyleResourceUnit.h"
#include "ui/UiTestSupport.h"

#include "support/TestEnvironment.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int RowHeight = 24;

std::unique_ptr<TCustomPlaylistItem> Track(const QString &Title)
{
    auto item = std::make_unique<TLocalFilePlaylistItem>(QStringLiteral("/nowhere/") + Title + QStringLiteral(".mp3"));
    item->Artist = QStringLiteral("A");
    item->Title = Title;
    return item;
}

// The pop-up's list over the player's playlist of Tracks tracks and a queue of
// Queued ones, the queue changed through the callbacks as the window does it.
class PlaylistQueueList : public TStyledTest
{
protected:
    void SetUp() override
    {
        Globals = std::make_unique<TGlobalObjects>();
        LocalizationManager = new TQelmLocalizationManager();
        LocalizationManager->SelectStartupLocalization(QStringLiteral("en"));
    }

    void TearDown() override
    {
        Page.reset();
        delete LocalizationManager;
        LocalizationManager = nullptr;
        Globals.reset();
        THierarchicalSingleton::DoDestroy();
    }

    void Open(int Tracks, int Queued, bool Shuffle, int VisibleRows)
    {
        AudioPlayer->PlaybackOrder()->SetIsShuffle(Shuffle);
        TAudioPlaylist list;
        list.Tag = ++Tag;
        for (int i = 0; i < Tracks; ++i)
            list.Add(Track(QStringLiteral("T%1").arg(i)));
        AudioPlayer->SetPlaylist(&list);
        Queue.Clear();
        for (int i = 0; i < Queued; ++i)
            Queue.Add(Track(QStringLiteral("Q%1").arg(i)));
        Page = std::make_unique<QWidget>();
        Page->resize(410, VisibleRows * RowHeight);
        Surface = new QWidget(Page.get());
        Surface->setGeometry(0, 0, 400, VisibleRows * RowHeight);
        Surface->setFocusPolicy(Qt::StrongFocus);
        auto *bar = new QScrollBar(Qt::Vertical, Page.get());
        bar->setGeometry(400, 0, 10, VisibleRows * RowHeight);
        Page->show();
        List = new TPlaylistListBox(Page.get(), nullptr, PanelClassOf<TPlaylistListBoxItem>(), bar, Surface);
        List->SetItemHeight(RowHeight);
        List->Initialize();
        List->SetData(AudioPlayer->Playlist());
        List->SetQueue(&Queue);
        List->OnRemoveQueued = [this](int Index) {
            Queue.Take(Index);
            List->OrderChanged();
        };
        List->OnMoveQueued = [this](int From, int To) {
            Queue.Move(From, To);
            List->OrderChanged();
        };
    }

    TPlaylistListBoxItem *Row(int Index) const
    {
        for (auto *panel : List->ActualItems())
            if (panel->Index() == Index && !panel->isHidden())
                return static_cast<TPlaylistListBoxItem *>(panel);
        return nullptr;
    }

    // What the rows in view show, top to bottom.
    QStringList Shown() const
    {
        QStringList shown;
        for (auto *panel : List->ActualItems())
            if (!panel->isHidden())
                shown << static_cast<TPlaylistListBoxItem *>(panel)->TitleLabel->text();
        return shown;
    }

    QStringList QueueTitles() const
    {
        QStringList titles;
        for (int i = 0; i < Queue.Count(); ++i)
            titles << Queue.getItem(i)->Title;
        return titles;
    }

    TTempUserFolders Folders;
    std::unique_ptr<TGlobalObjects> Globals;
    std::unique_ptr<QWidget> Page;
    QWidget *Surface = nullptr;
    TPlaylistListBox *List = nullptr;
    TAudioPlaylist Queue;
    std::uint32_t Tag = 100;
};

} // namespace

// The queue comes first under its heading, then the list under its own in the
// order it will play, shuffled or not; with no queue, no headings.
TEST_F(PlaylistQueueList, TheQueueComesFirstThenTheListInTheOrderItPlays)
{
    struct TCase
    {
        const char *Name;
        int Queued;
        bool Shuffle;
    };
    const TCase cases[] = {{"a queue, in order", 2, false}, {"a queue, shuffled", 2, true},
        {"no queue, shuffled", 0, true}, {"no queue, in order", 0, false}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Open(5, c.Queued, c.Shuffle, 12);
        QStringList expected;
        if (c.Queued > 0)
            expected << QStringLiteral("Queue") << QStringLiteral("A - Q0") << QStringLiteral("A - Q1")
                     << QStringLiteral("Then from the playlist");
        const std::vector<int> &order = AudioPlayer->PlaybackOrder()->OrderList();
        for (const int index : order)
            expected << QStringLiteral("A - T%1").arg(index);
        EXPECT_EQ(Shown(), expected);
        EXPECT_EQ(List->GetItemsCount(), expected.count());
        // The playing track's row is found where the order puts it.
        EXPECT_EQ(List->RowOfTrack(order[2]), 2 + (c.Queued > 0 ? 4 : 0));
        if (c.Queued > 0) {
            EXPECT_EQ(Row(0)->accessibleName(), QStringLiteral("Queue"));
            EXPECT_TRUE(Row(0)->RemoveButton->isHidden() && Row(0)->PlayButton->isHidden());
            EXPECT_TRUE(Row(1)->RemoveButton->isVisible());
            EXPECT_EQ(Row(1)->RemoveButton->accessibleName(), QStringLiteral("Remove from the queue"));
            EXPECT_TRUE(Row(4)->RemoveButton->isHidden()) << "the list's rows have no remove button";
        }
    }
    // The order changes under the list: the rows follow when told.
    AudioPlayer->PlaybackOrder()->SetIsShuffle(true);
    List->OrderChanged();
    QStringList reordered;
    for (const int index : AudioPlayer->PlaybackOrder()->OrderList())
        reordered << QStringLiteral("A - T%1").arg(index);
    EXPECT_EQ(Shown(), reordered);

    // Russian headings.
    Open(2, 1, false, 6);
    LocalizationManager->SetActiveLCID(1049);
    EXPECT_EQ(Row(0)->TitleLabel->text(), QStringLiteral("Очередь"));
    EXPECT_EQ(Row(1)->RemoveButton->accessibleName(), QStringLiteral("Убрать из очереди"));
}

// A queued track leaves the queue by its button or Delete, and moves within it
// by a drag or Ctrl with the arrows; the list's own rows stay as they are.
TEST_F(PlaylistQueueList, QueuedRowsAreRemovedAndMovedByMouseAndKeys)
{
    Open(3, 4, false, 12);
    Surface->setFocus();
    const auto key = [this](int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        QTest::keyClick(Surface, Qt::Key(Key), Modifiers);
    };
    // Q0 Q1 Q2 Q3 at rows 1..4.
    Row(2)->RemoveButton->click();
    EXPECT_EQ(QueueTitles().join(u','), QStringLiteral("Q0,Q2,Q3"));
    List->SetActiveItemIndex(1);
    key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(QueueTitles().join(u','), QStringLiteral("Q2,Q0,Q3"));
    EXPECT_EQ(List->ActiveItemIndex(), 2) << "the active row goes with its track";
    key(Qt::Key_Down, Qt::ControlModifier);
    key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(QueueTitles().join(u','), QStringLiteral("Q2,Q3,Q0")) << "no further than the queue's end";
    key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(QueueTitles().join(u','), QStringLiteral("Q2,Q0,Q3"));
    key(Qt::Key_Delete);
    EXPECT_EQ(QueueTitles().join(u','), QStringLiteral("Q2,Q3"));
    // Rows: heading, Q2, Q3, heading, T0..T2.
    List->SetActiveItemIndex(5);
    key(Qt::Key_Delete);
    key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(QueueTitles().join(u','), QStringLiteral("Q2,Q3")) << "the list's rows are no queue's";
    EXPECT_EQ(AudioPlayer->Playlist()->Count(), 3);

    // A drag of Q2 down past the queue's end leaves it last; a short move is a click.
    Queue.Add(Track(QStringLiteral("Q4")));
    List->OrderChanged();
    TPlaylistListBoxItem *row = Row(1);
    const auto send = [row](QEvent::Type Type, QPointF At, Qt::MouseButtons Buttons) {
        QMouseEvent event(Type, At, row->mapToGlobal(At), Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
            Buttons, Qt::NoModifier);
        QApplication::sendEvent(row, &event);
    };
    const QPointF from(200, RowHeight / 2);
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, from + QPointF(0, RowHeight), Qt::LeftButton);
    EXPECT_EQ(QueueTitles().join(u','), QStringLiteral("Q3,Q2,Q4")) << "the track follows the pointer";
    send(QEvent::MouseMove, from + QPointF(0, 6 * RowHeight), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, from + QPointF(0, 6 * RowHeight), Qt::NoButton);
    EXPECT_EQ(QueueTitles().join(u','), QStringLiteral("Q3,Q4,Q2"));
    EXPECT_EQ(Shown().mid(0, 4),
        QStringList(
            {QStringLiteral("Queue"), QStringLiteral("A - Q3"), QStringLiteral("A - Q4"), QStringLiteral("A - Q2")}));
}

// The keys pass over the two headings: the active row is always a track.
TEST_F(PlaylistQueueList, TheKeysPassOverTheHeadings)
{
    Open(3, 2, false, 12);
    Surface->setFocus();
    // Rows: heading, Q0, Q1, heading, T0..T2.
    const struct
    {
        int From;
        Qt::Key Key;
        int To;
    } cases[] = {
        {0, Qt::Key_Home, 1},
        {5, Qt::Key_Home, 1},
        {2, Qt::Key_Down, 4},
        {4, Qt::Key_Up, 2},
        {1, Qt::Key_Up, 1},
        {0, Qt::Key_Down, 1},
        {1, Qt::Key_End, 6},
        {1, Qt::Key_PageDown, 6},
        {6, Qt::Key_PageUp, 1},
    };
    for (const auto &c : cases) {
        List->SetActiveItemIndex(c.From);
        QTest::keyClick(Surface, c.Key);
        EXPECT_EQ(List->ActiveItemIndex(), c.To) << "from " << c.From << " key " << c.Key;
    }
}

// Nor does the focus, a click or a shorter queue leave a heading active.
TEST_F(PlaylistQueueList, NoFocusClickOrShorterQueueMakesAHeadingActive)
{
    Open(3, 2, false, 12);
    // Reached by the keyboard, the list shows the first track in view, not the heading above it.
    QApplication::setActiveWindow(Page.get());
    Surface->clearFocus();
    Surface->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(TestEnvironment::WaitFor([&] { return Surface->hasFocus(); }));
    EXPECT_EQ(List->ActiveItemIndex(), 1);

    const auto click = [&](int Index) {
        const QPoint centre = Row(Index)->rect().center();
        QTest::mouseClick(Row(Index), Qt::LeftButton, Qt::NoModifier, centre);
    };
    List->SetActiveItemIndex(2);
    click(3);
    EXPECT_EQ(List->ActiveItemIndex(), 2) << "a click on the list's heading";
    click(0);
    EXPECT_EQ(List->ActiveItemIndex(), 2) << "a click on the queue's heading";

    // The last queued track taken out under the active row: the list's heading moved up into
    // its place, and the track above takes the row.
    QTest::mouseClick(Row(2)->RemoveButton, Qt::LeftButton);
    ASSERT_EQ(QueueTitles(), QStringList({QStringLiteral("Q0")}));
    ASSERT_EQ(List->RowAt(2).Kind, TPlaylistListBox::TRowKind::rkListHeading);
    EXPECT_EQ(List->ActiveItemIndex(), 1);
}

// Thousands of tracks and a long queue: the rows stay a pool the size of the
// view, and every place is worked out where it is.
TEST_F(PlaylistQueueList, ALongListKeepsItsRowsToTheView)
{
    Open(5000, 300, true, 10);
    EXPECT_EQ(List->GetItemsCount(), 5302);
    EXPECT_LE(List->ActualItems().size(), 12u);
    const std::vector<int> &order = AudioPlayer->PlaybackOrder()->OrderList();
    const TPlaylistListBox::TRow last = List->RowAt(5301);
    EXPECT_EQ(last.Kind, TPlaylistListBox::TRowKind::rkTrack);
    EXPECT_EQ(last.Index, order.back());
    EXPECT_EQ(List->RowOfTrack(order.back()), 5301);
    List->ScrollToItem(5301);
    EXPECT_EQ(Shown().last(), QStringLiteral("A - T%1").arg(order.back()));
}
