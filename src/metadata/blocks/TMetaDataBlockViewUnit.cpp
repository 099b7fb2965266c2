#include "metadata/blocks/TMetaDataBlockViewUnit.h"

#include "metadata/blocks/TMetaDataBlockUnit.h"

TMetaDataBlockView::~TMetaDataBlockView()
{
    if (FData)
        FData->StopListening(this);
}

void TMetaDataBlockView::SetData(TMetaDataBlock *AData)
{
    const bool wasLoading = FData && FData->State() == mdsLoading;
    if (FData)
        FData->StopListening(this);
    FData = AData;
    if (!FData)
        return;
    FData->Listen(this, [this](TObject *Sender) { DataStateChanged(Sender); });
    // A pooled view moves between blocks: the loading it showed of the
    // last one ends, or the new one's starts, as a change of state would.
    if (wasLoading || FData->State() == mdsLoading)
        ShowState();
}

void TMetaDataBlockView::DataStateChanged(TObject *Sender)
{
    (void)Sender;
    if (FData->State() == mdsLoading || FData->PreviousState() == mdsLoading)
        ShowState();
    else
        UpdateView();
}

void TMetaDataBlockView::ShowState()
{
    if (FData->State() == mdsLoading)
        LoadingStarted();
    else
        LoadingFinished();
    UpdateView();
}
