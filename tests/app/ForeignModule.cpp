// A library of no use to the player: what it finds where its audio module
// should be.
extern "C" int marvane_foreign_module()
{
    return 0;
}
