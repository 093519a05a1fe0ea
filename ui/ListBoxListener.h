#pragma once

class ListBoxExtended;
class ListBoxSource;

/** Told when the user picks another item of a choice list. */
class ListBoxListener
{
public:
    virtual ~ListBoxListener() = default;

    /** The source's selection changed by a click, the wheel or a notifying selectIndex; list is
        the component the source serves (null once that component is gone). */
    virtual void selectionChanged (ListBoxExtended* /*list*/, ListBoxSource* /*source*/) {}
};
