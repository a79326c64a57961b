/*
 * Turns the module nodes of a search presentation into the texts, codes and counts shown for them.
 * ModuleMarks is the base: it reads a node's state into an ordered list of marks, and the status
 * texts, the status codes and the "since" text are built from that list. The row of cells carries
 * the status text, so the filter, which searches those cells, finds a module by its status words
 * too. The summary takes a separate path: it walks the same nodes and counts their fields
 * directly, so a new state has to be handled both there and in ModuleMarks. Nothing is cached
 * between calls.
 */
#include "module_table.h"

#include "catalogue.h"
#include "property_values.h"
#include "site_record.h"
#include "texts.h"

using namespace Qt::StringLiterals;

namespace {

// The separators a hardware address is written with: colons, hyphens.
QString WithoutMACSeparators(const QString& text) {
    QString bare = text;
    bare.remove(u':');
    bare.remove(u'-');
    return bare;
}

// Says whether the text could be a piece of a hardware address once its separators are gone. Empty
// text gives false, which keeps a filter of separators alone, such as ":", from becoming an empty
// needle that every address contains.
bool HexDigits(const QString& text) {
    for (const QChar c : text) {
        if (!c.isDigit() && !QStringView(u"abcdefABCDEF").contains(c))
            return false;
    }
    return !text.isEmpty();
}

// The name the module's own reply gives: its model (QEL, the code outside the
// catalogue), its product (Lantronix), its device name (ADDP).
QString ModuleText(const TDevice& device) {
    switch (device.Kind) {
    case DiscoveryKind::Lantronix:
        return LantronixProductText(device.ModuleType);
    case DiscoveryKind::Digi:
        return DisplayText(device.ModuleType);
    default:
        return ModuleModelName(device);
    }
}

} // namespace

QString ModuleColumnHeader(TModuleColumn column) {
    switch (column) {
    case TModuleColumn::IP:
        return sLabelIP.Text();
    case TModuleColumn::MAC:
        return sLabelMAC.Text();
    case TModuleColumn::Protocol:
        return sColProtocol.Text();
    case TModuleColumn::Module:
        return sColModule.Text();
    case TModuleColumn::Controller:
        return sColController.Text();
    case TModuleColumn::ControllerFirmware:
        return sColControllerFirmware.Text();
    case TModuleColumn::Status:
        return sColStatus.Text();
    case TModuleColumn::Connection:
        return sColConnection.Text();
    case TModuleColumn::Note:
        return sNote.Text();
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // that warns about unhandled enumerators can point out a column added without a header.
    return {};
}

QString ModuleColumnCode(TModuleColumn column) {
    switch (column) {
    case TModuleColumn::IP:
        return u"ip"_s;
    case TModuleColumn::MAC:
        return u"mac"_s;
    case TModuleColumn::Protocol:
        return u"protocol"_s;
    case TModuleColumn::Module:
        return u"module"_s;
    case TModuleColumn::Controller:
        return u"controller"_s;
    case TModuleColumn::ControllerFirmware:
        return u"controllerFirmware"_s;
    case TModuleColumn::Status:
        return u"status"_s;
    case TModuleColumn::Connection:
        return u"connection"_s;
    case TModuleColumn::Note:
        return u"note"_s;
    }
    return {};
}

// The order of the appends is the order of the enumeration, and the status texts and codes keep
// it. The groups are independent, so marks add up: a module with no answer, an address conflict
// and a change of New gives NoAnswer, Conflict, New.
QList<TModuleMark> ModuleMarks(const TTreeNode& module) {
    QList<TModuleMark> marks;
    const TControllerState state = ControllerStateOf(module.Record);
    if (state == TControllerState::Asking)
        marks.append(TModuleMark::Asking);
    else if (state == TControllerState::NoAnswer)
        marks.append(TModuleMark::NoAnswer);
    if (!module.ConflictMACs.isEmpty())
        marks.append(TModuleMark::Conflict);
    if (module.OutsideSubnet)
        marks.append(TModuleMark::OutsideSubnet);
    if (module.Change == DeviceChange::Lost)
        marks.append(TModuleMark::Lost);
    // Since holds one value, so at most one of these marks is added; SinceMarkText relies on that
    // when it stops at the first it finds.
    switch (module.Since) {
    case SinceChange::Missing:
        marks.append(TModuleMark::SinceMissing);
        break;
    case SinceChange::Moved:
        marks.append(TModuleMark::SinceMoved);
        break;
    case SinceChange::Changed:
        marks.append(TModuleMark::SinceChanged);
        break;
    case SinceChange::New:
        marks.append(TModuleMark::SinceNew);
        break;
    default:
        break;
    }
    // Change is read a second time because its values rank differently: Lost goes before the
    // comparison marks, New and FoundAgain after them.
    switch (module.Change) {
    case DeviceChange::New:
        marks.append(TModuleMark::New);
        break;
    case DeviceChange::FoundAgain:
        marks.append(TModuleMark::FoundAgain);
        break;
    default:
        break;
    }
    return marks;
}

QString ModuleMarkCode(TModuleMark mark) {
    switch (mark) {
    case TModuleMark::Asking:
        return u"asking"_s;
    case TModuleMark::NoAnswer:
        return u"noAnswer"_s;
    case TModuleMark::Conflict:
        return u"conflict"_s;
    case TModuleMark::OutsideSubnet:
        return u"outsideSubnet"_s;
    case TModuleMark::Lost:
        return u"lost"_s;
    case TModuleMark::SinceMissing:
        return u"sinceMissing"_s;
    case TModuleMark::SinceMoved:
        return u"sinceMoved"_s;
    case TModuleMark::SinceChanged:
        return u"sinceChanged"_s;
    case TModuleMark::SinceNew:
        return u"sinceNew"_s;
    case TModuleMark::New:
        return u"new"_s;
    case TModuleMark::FoundAgain:
        return u"foundAgain"_s;
    }
    return {};
}

// The node is needed for the marks whose words carry a detail of the module: the connection for
// OutsideSubnet and the earlier value in SinceWas for SinceMoved.
QString ModuleMarkText(TModuleMark mark, const TTreeNode& module) {
    switch (mark) {
    case TModuleMark::Asking:
        return ControllerStateText(TControllerState::Asking);
    case TModuleMark::NoAnswer:
        return ControllerStateText(TControllerState::NoAnswer);
    case TModuleMark::Conflict:
        return sConflictMark.Text();
    case TModuleMark::OutsideSubnet:
        return OutsideSubnetText(module.Connection);
    case TModuleMark::Lost:
        return ChangeText(DeviceChange::Lost);
    case TModuleMark::SinceMissing:
        return sSinceMissing.Text();
    case TModuleMark::SinceMoved:
        return sSinceMoved.Text().arg(module.SinceWas);
    case TModuleMark::SinceChanged:
        return sSinceChanged.Text();
    case TModuleMark::SinceNew:
        return sSinceNew.Text();
    case TModuleMark::New:
        return ChangeText(DeviceChange::New);
    case TModuleMark::FoundAgain:
        return ChangeText(DeviceChange::FoundAgain);
    }
    return {};
}

QStringList ModuleStatusCodes(const TTreeNode& module) {
    QStringList codes;
    for (const TModuleMark mark : ModuleMarks(module))
        codes.append(ModuleMarkCode(mark));
    // Any mark at all suppresses "identified". A module whose only mark is New is listed as "new"
    // alone, although SummaryOf can still count it as identified.
    if (codes.isEmpty())
        codes.append(u"identified"_s);
    return codes;
}

QString ModuleStatusText(const TTreeNode& module) {
    QStringList texts;
    for (const TModuleMark mark : ModuleMarks(module))
        texts.append(ModuleMarkText(mark, module));
    return texts.isEmpty() ? sIdentified.Text() : texts.join(u", "_s);
}

QString ProtocolText(const TDevice& device) {
    QString text = ProtocolCode(device.Kind);
    // The test on Kind keeps a Lantronix record from naming its protocol twice; for the other
    // kinds, LantronixParts other than 0 adds it as the second name.
    if (device.Kind != DiscoveryKind::Lantronix && device.LantronixParts != 0)
        text += u", "_s + ProtocolCode(DiscoveryKind::Lantronix);
    return text;
}

QStringList ModuleTableCells(const TTreeNode& module) {
    // The list is created at full length with empty strings, so the cells can be assigned by
    // column in any order. ModuleColumnCount is derived from Note, which must therefore stay the
    // last column.
    QStringList cells(ModuleColumnCount);
    const auto cell = [&cells](TModuleColumn column) -> QString& {
        return cells[static_cast<int>(column)];
    };
    cell(TModuleColumn::IP) = DisplayText(module.Record.IP);
    cell(TModuleColumn::MAC) = module.MAC;
    cell(TModuleColumn::Protocol) = ProtocolText(module.Record);
    cell(TModuleColumn::Module) = ModuleText(module.Record);
    cell(TModuleColumn::Controller) = module.ControllerName;
    cell(TModuleColumn::ControllerFirmware) = module.ControllerFirmware;
    cell(TModuleColumn::Status) = ModuleStatusText(module);
    cell(TModuleColumn::Connection) = ConnectionNameText(module.Connection);
    cell(TModuleColumn::Note) = module.Note;
    return cells;
}

QString SinceMarkText(const TTreeNode& module) {
    for (const TModuleMark mark : ModuleMarks(module)) {
        // A range test on the enumeration: the four Since marks must stay next to each other, with
        // SinceMissing first and SinceNew last, and no other mark may be put between them.
        if (mark >= TModuleMark::SinceMissing && mark <= TModuleMark::SinceNew)
            return ModuleMarkText(mark, module);
    }
    return {};
}

QString SinceDetailsText(const TTreeNode& module) {
    QStringList parts;
    for (const TPropertyRow& row : module.SinceRows) {
        // The mark says the change itself.
        if (row.Label != sSinceChangeLabel.Text())
            parts.append(row.Label + u": "_s + row.Value);
    }
    return parts.join(u"; "_s);
}

QString SinceText(const TTreeNode& module) {
    QStringList parts = {SinceMarkText(module), SinceDetailsText(module)};
    // Either part can be empty; dropping it first avoids a stray "; " at the start or end. With
    // both gone the result is empty.
    parts.removeAll(QString());
    return parts.join(u"; "_s);
}

// The pointers lead into the caller's list, so they hold only while that list lives unchanged; do
// not pass a temporary and keep the result. A module's own children are not searched.
QList<const TTreeNode*> ModuleNodesOf(const QList<TTreeNode>& nodes) {
    QList<const TTreeNode*> modules;
    // A lambda cannot call itself by name, so it receives itself as its first argument.
    const auto visit = [&modules](const auto& self, const QList<TTreeNode>& level) -> void {
        for (const TTreeNode& node : level) {
            if (node.Kind == TNodeKind::Module)
                modules.append(&node);
            else
                self(self, node.Children);
        }
    };
    visit(visit, nodes);
    return modules;
}

TModuleFilter::TModuleFilter(const QString& text) : FText(text.trimmed()) {
    // "0020-4A0A" becomes "00204A0A", all hex digits, and is kept. "10.1" still has its dot, so
    // FBareMAC stays empty and only the plain search applies. A word such as "cafe" also passes
    // and is tried both ways.
    const QString bare = WithoutMACSeparators(FText);
    if (HexDigits(bare))
        FBareMAC = bare;
}

bool TModuleFilter::Matches(const QStringList& cells) const {
    if (FText.isEmpty())
        return true;
    // The text as typed is tried first, on all cells; the bare form is compared only with the
    // address cell, so hex digits cannot match other columns with their hyphens or colons removed.
    for (const QString& cell : cells) {
        if (cell.contains(FText, Qt::CaseInsensitive))
            return true;
    }
    if (FBareMAC.isEmpty())
        return false;
    // value() gives an empty string when the list is too short, where indexing would be out of
    // range. With both sides bare, a match can span a separator: "04a" finds 00:20:4A, read as
    // 00204A.
    const QString mac = cells.value(static_cast<int>(TModuleColumn::MAC));
    return !mac.isEmpty() && WithoutMACSeparators(mac).contains(FBareMAC, Qt::CaseInsensitive);
}

TModuleSummary SummaryOf(const TSearchPresentation& presentation) {
    TModuleSummary summary;
    summary.Compared = presentation.Compared;
    summary.Since = presentation.Since;
    for (const TTreeNode* module : ModuleNodesOf(presentation.Tree)) {
        // The comparison is counted before the Lost test below, so a lost module that also moved
        // raises both SinceMoved and Lost, yet not Modules. The continue under Missing goes on to
        // the next module, not just out of the switch.
        switch (module->Since) {
        case SinceChange::New:
            ++summary.SinceNew;
            break;
        case SinceChange::Moved:
            ++summary.SinceMoved;
            break;
        case SinceChange::Changed:
            ++summary.SinceChanged;
            break;
        case SinceChange::Missing:
            ++summary.SinceMissing;
            continue; // not found now: no module of the search
        default:
            break;
        }
        if (module->Change == DeviceChange::Lost) {
            ++summary.Lost;
            continue;
        }
        ++summary.Modules;
        // Modules includes those held from the previous search, Found does not; the two differ
        // while a search still shows held modules.
        summary.Found += module->Held ? 0 : 1;
        switch (ControllerStateOf(module->Record)) {
        case TControllerState::NoAnswer:
            ++summary.NoAnswer;
            break;
        // A module still being asked is in neither count, so Identified and NoAnswer together can
        // be less than Modules.
        case TControllerState::Asking:
            break;
        default:
            ++summary.Identified;
            break;
        }
        // These two overlap with each other and with the controller counts: one module can raise
        // Identified, Conflict and Outside at once, so the parts of the summary need not add up to
        // Modules.
        summary.Conflict += module->ConflictMACs.isEmpty() ? 0 : 1;
        summary.Outside += module->OutsideSubnet ? 1 : 0;
    }
    return summary;
}

QString SummaryText(const TModuleSummary& summary, bool searching) {
    // During a search only the Found count is shown; the other counts are left out until it ends.
    if (searching)
        return CountText(sSummarySearching.Text(), summary.Found);
    QStringList parts;
    const auto part = [&parts](const TTextSlot& forms, int count) {
        if (count > 0)
            parts.append(CountText(forms.Text(), count));
    };
    part(sSummaryIdentified, summary.Identified);
    part(sSummaryNoAnswer, summary.NoAnswer);
    part(sSummaryConflict, summary.Conflict);
    part(sSummaryOutside, summary.Outside);
    // With no module present but 2 lost, the line is the "no modules" text followed by "; " and
    // the lost count. If all modules are still being asked and nothing else applies, there are no
    // parts and no colon.
    QString text = summary.Modules > 0 ? CountText(sSummaryModules.Text(), summary.Modules)
                                       : sNoModules.Text();
    if (!parts.isEmpty())
        text += u": "_s + parts.join(u", "_s);
    if (summary.Lost > 0)
        text += u"; "_s + CountText(sSummaryLost.Text(), summary.Lost);
    if (summary.Compared) {
        QStringList since;
        const auto count = [&since](const TTextSlot& forms, int number) {
            if (number > 0)
                since.append(CountText(forms.Text(), number));
        };
        count(sSummarySinceNew, summary.SinceNew);
        count(sSummarySinceMoved, summary.SinceMoved);
        count(sSummarySinceChanged, summary.SinceChanged);
        count(sSummarySinceMissing, summary.SinceMissing);
        // Both values go into one arg() call, which fills the places in a single pass, so a "%1"
        // or "%2" inside the first value is not replaced by the second. The "no changes" text is
        // lowered because here it stands inside a sentence.
        text += u"; "_s + sSummarySince.Text().arg(summary.Since, since.isEmpty()
                                                                      ? sNoChanges.Text().toLower()
                                                                      : since.join(u", "_s));
    }
    return text;
}
