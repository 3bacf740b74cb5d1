export default createQuirkRank;
