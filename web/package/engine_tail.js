export {startQuirkRank, textOfUnits};
