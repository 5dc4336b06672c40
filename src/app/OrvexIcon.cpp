/*
 * Fills the shared icon fields from image resources that a loader finds, group by group, and
 * clears them again. Each group is a list of field and resource-name pairs loaded in order.
 * Failures in the first two groups are printed to standard output and start-up goes on, while the
 * third group's failure propagates. Only a fully finished load sets bCreateIcon, which blocks
 * further loads. A post routine clears every field when the application object is destroyed.
 * getImage turns a resource name into a pixmap, and pixmap turns an icon back into a picture.
 */
#include "app/OrvexIcon.h"

#include "app/OrvexResource.h"
#include "app/StartupError.h"
#include "app/SystemClassLoader.h"

#include <QCoreApplication>

#include <cstdio>
#include <initializer_list>
#include <utility>

namespace {

using Entry = std::pair<QIcon *, const char *>;

// Stops at the first image that is missing or unreadable and raises ImageLoadError with its
// resource name. Fields before it keep their new icons, while that field and the ones after it
// keep whatever they held.
void loadGroup(const SystemClassLoader &loader, std::initializer_list<Entry> group)
{
    for (const auto &[field, name] : group) {
        const QString resource = QString::fromLatin1(name);
        const QPixmap image = OrvexIcon::getImage(resource, loader);
        if (image.isNull())
            throw ImageLoadError(resource);
        *field = QIcon(image);
    }
}

// The same load, but a failure is printed as line followed by the error text and then swallowed,
// so the group stays partly filled and start-up continues.
void loadGroupOrReport(const SystemClassLoader &loader, const char *line, std::initializer_list<Entry> group)
{
    try {
        loadGroup(loader, group);
    } catch (const ImageLoadError &e) {
        std::printf("%s%s\n", line, e.what());
        std::fflush(stdout);
    }
}

} // namespace

void OrvexIcon::loadIcon()
{
    loadIcon(OrvexResource::getLoader());
}

void OrvexIcon::loadIcon(const SystemClassLoader &loader)
{
    // A finished load is never repeated. After a group 3 failure the flag is still false, so the
    // next call loads all three groups again from the start.
    if (bCreateIcon)
        return;
    loadGroupOrReport(loader, "TOCTree-Couldn't load images: ",
                      {{&findIcon, "images/findDialog.gif"},
                       {&validatingIcon, "images/validating.gif"},
                       {&stopValidatingIcon, "images/stopValidating.gif"},
                       {&elementIcon, "images/element.gif"},
                       {&invalidIcon, "images/element_invalid.gif"},
                       {&pcdataIcon, "images/pcdata.gif"},
                       {&cdataIcon, "images/cdata.gif"},
                       {&commentIcon, "images/comment.gif"},
                       {&piIcon, "images/pi.gif"},
                       {&entityIcon, "images/entity.gif"}});
    loadGroupOrReport(loader, "ElementDialog - Couldn't load images: ",
                      {{&moveDown, "images/move_down.gif"},
                       {&moveUp, "images/move_up.gif"},
                       {&expandTree, "images/expand.gif"},
                       {&editSubDoc, "images/editSubDoc.gif"},
                       {&delElement, "images/del.gif"},
                       {&insElement, "images/ins.gif"},
                       {&newElement, "images/new_element.gif"},
                       {&editElement, "images/edit.gif"}});
    loadGroup(loader, {{&equalIcon, "images/equal.gif"},
                       {&validatedIcon, "images/validated.gif"},
                       {&warnIcon, "images/warn.gif"},
                       {&dtdSequenceIcon, "images/dtd_sequence.gif"},
                       {&dtdOrIcon, "images/dtd_or.gif"},
                       {&dtdMoreIcon, "images/dtd_more.gif"},
                       {&dtdLeafIcon, "images/dtd_leaf.gif"},
                       {&dtdEmptyIcon, "images/dtd_empty.gif"}});
    bCreateIcon = true;
    // The pictures must not outlive the application object.
    static bool routineAdded = false;
    // The routine runs when the application object is destroyed. Clearing routineAdded there lets
    // a later application register it again, and a reload after a manual unloadIcon under the same
    // application does not add it twice.
    if (!routineAdded) {
        routineAdded = true;
        qAddPostRoutine([] {
            unloadIcon();
            routineAdded = false;
        });
    }
}

void OrvexIcon::unloadIcon()
{
    // Resets all 26 fields to null icons and clears the flag, so the next loadIcon reads every
    // image again.
    for (QIcon *icon : {&findIcon, &validatingIcon, &stopValidatingIcon, &elementIcon, &invalidIcon, &pcdataIcon,
                        &cdataIcon, &commentIcon, &piIcon, &entityIcon, &moveDown, &moveUp, &expandTree,
                        &editSubDoc, &delElement, &insElement, &newElement, &editElement, &equalIcon,
                        &validatedIcon, &warnIcon, &dtdSequenceIcon, &dtdOrIcon, &dtdMoreIcon, &dtdLeafIcon,
                        &dtdEmptyIcon})
        *icon = QIcon();
    bCreateIcon = false;
}

QPixmap OrvexIcon::getImage(const QString &resourceName)
{
    return getImage(resourceName, OrvexResource::getLoader());
}

QPixmap OrvexIcon::getImage(const QString &resourceName, const SystemClassLoader &loader)
{
    const QString path = loader.findResource(resourceName);
    // An empty path means the loader found no such resource. A path whose file cannot be decoded
    // still gives a null pixmap, from the constructor.
    if (path.isEmpty())
        return QPixmap();
    return QPixmap(path);
}

QPixmap OrvexIcon::pixmap(const QIcon &icon)
{
    if (icon.isNull())
        return QPixmap();
    const QList<QSize> sizes = icon.availableSizes();
    // An icon built from one pixmap lists that pixmap's size, so a 20x20 image comes back at
    // 20x20. The 16x16 size is used only when the icon lists no sizes at all.
    return icon.pixmap(sizes.isEmpty() ? QSize(16, 16) : sizes.first());
}
